#include "tests/request/users_page.h"

#include <filesystem>

namespace zandorin::test {
namespace {

namespace fs = std::filesystem;

TEST_F(Users, RulesAreToldInTheirWordsAndNothingIsStored) {
    addTwo();
    put(passwd, read(passwd) + "www:*:33:33::/var/www:/bin/false\n");
    const std::string accounts = read(passwd);
    const std::string stored = read(config_file);
    const std::string key = "config.users.user1";
    const std::string long_key = std::string(key_one) + std::string(16383, 'x');
    const struct {
        const char *name;
        Fields fields;
        const char *message;
    } rows[] = {
        {"no name", userFields(3, "", "", "p"), "<i>Username</i> can not be empty."},
        {"a colon", userFields(3, "", "a:0:0", "p"),
         "<i>Username</i> must be assigned a <i>User Name</i>. The value '<i>a:0:0</i>' "
         "is invalid."},
        {"a line", userFields(1, "ann", "ann\nevil::0:0:::/bin/sh", "********"), "is invalid."},
        {"a path", userFields(3, "", "../../root", "p"), "is invalid."},
        {"a command", userFields(3, "", "a;reboot", "p"), "is invalid."},
        {"several addresses", userFields(3, "", "a@b.org,c@d.org", "p"),
         "<i>Username</i> can only hold letters"},
        {"too long", userFields(3, "", std::string(65, 'a'), "p"),
         "<i>Username</i> can not be longer than 64 bytes."},
        {"taken", userFields(3, "", "ann", "p"), "There is a user 'ann' already."},
        {"taken by renaming", userFields(1, "ann", "bea", "********"),
         "There is a user 'bea' already."},
        {"of the system", userFields(3, "", "www", "p"),
         "The account 'www' belongs to the system."},
        {"root", userFields(3, "", "root", "p"), "The account 'root' belongs to the system."},
        {"description with a colon",
         userFields(1, "ann", "ann", "********", {{key + ".description", "a:b"}}),
         "<i>Description</i> can not contain \":\" or control characters."},
        {"description of two lines",
         userFields(1, "ann", "ann", "********", {{key + ".description", "a\nevil::0:0:::"}}),
         "<i>Description</i> can not contain markup."},
        {"no password", userFields(3, "", "joe", ""),
         "Password cannot be empty when using <i>Local File</i> authentication for user: 'joe'"},
        {"placeholder of nothing", userFields(3, "", "joe", "********"),
         "Password cannot be empty when using <i>Local File</i> authentication for user: 'joe'"},
        {"password of two lines", userFields(1, "ann", "ann", "a\nb"),
         "<i>Password</i> can not contain control characters."},
        {"long password", userFields(1, "ann", "ann", std::string(256, 'p')),
         "<i>Password</i> can not be longer than 255 bytes."},
        {"mismatch", userFields(1, "ann", "ann", "new", {{key + ".confirm", "other"}}),
         "Password mismatch for user: 'ann'"},
        {"mismatch of a hostile name",
         userFields(3, "", "<b>", "new", {{"config.users.user3.confirm", "x"}}),
         "Password mismatch for user: '&lt;b&gt;'"},
        {"clear password needed", userFields(1, "ann", "ann", "********", {{"group.dialin", "on"}}),
         "When initially adding users to one of the following groups: dialin, pptpd, the user's "
         "password must be respecified."},
        {"no number to call",
         userFields(1, "ann", "ann", "********", {{key + ".callback.enabled", "on"}}),
         "<i>Dial-Back</i> needs a phone number."},
        {"no phone number",
         userFields(1, "ann", "ann", "********", {{key + ".callback.phone", "call me"}}),
         "<i>Dial-Back Phone Number</i> must be assigned a <i>Phone Number</i>."},
        {"no key",
         userFields(1, "ann", "ann", "********",
                    {{key + ".ssh_auth_keys", std::string(key_one) + "\nnonsense"}}),
         "<i>SSH Authorized Keys, line 2</i> must be assigned a <i>SSH Authentication Key</i>. "
         "The value '<i>nonsense</i>' is invalid."},
        {"hidden line in a key",
         userFields(1, "ann", "ann", "********",
                    {{key + ".ssh_auth_keys", std::string(key_one) + "\rx"}}),
         "<i>SSH Authorized Keys, line 1</i> can not contain control characters."},
        {"too many keys",
         userFields(1, "ann", "ann", "********", {{key + ".ssh_auth_keys", long_key}}),
         "<i>SSH Authorized Keys</i> can not be longer than 16383 bytes."},
        {"group without a name", groupFields(7, "", ""), "<i>Group Name</i> can not be empty."},
        {"group with a line", groupFields(7, "", "a\nroot:x:0:"),
         "<i>Group Name</i> must be assigned a <i>Posix Group Name</i>."},
        {"group that is taken", groupFields(7, "", "netgrp"), "There is a group 'netgrp' already."},
        {"built-in group renamed", groupFields(1, "admin", "boss"),
         "The group 'admin' is built in and can not be renamed."},
    };
    const std::string groups = read("/etc/config/group");
    expectLog("can not contain markup.");
    for (const auto &row : rows) {
        const Response response = post(row.fields, login());
        EXPECT_TRUE(response.has(row.message)) << row.name << response.part("error-message", "<h1");
        EXPECT_FALSE(saved(response)) << row.name;
        EXPECT_EQ(read(passwd), accounts) << row.name;
        EXPECT_EQ(read("/etc/config/group"), groups) << row.name;
        EXPECT_EQ(read(config_file), stored) << row.name;
    }
}

TEST_F(Users, RemoteAuthenticationNeedsNoPasswordButForDialIn) {
    configure("config.auth.type", "Radius");
    EXPECT_TRUE(post(userFields(1, "", "joe", "", {{"group.pptpd", "on"}}), login())
                    .has("Password cannot be empty when user is in one of the following groups: "
                         "dialin, pptpd"));
    ASSERT_TRUE(saved(post(userFields(1, "", "joe", ""), login())));
    EXPECT_EQ(account("joe"), "joe:*:1000:1000::/etc/config/users/joe:/bin/bash")
        << "no password opens this account";
    configure("config.auth.type", "Local");
    EXPECT_TRUE(post(userFields(1, "joe", "joe", "********"), login())
                    .has("Password cannot be empty when using <i>Local File</i>"))
        << "none is stored";
}

TEST_F(Users, OldPagesAndStrangeRequestsChangeNothing) {
    addTwo();
    configure("config.users.user3.username", "root");
    configure("config.users.total", "3");
    const std::string accounts = read(passwd);
    const std::string stored = read(config_file);
    Fields question = taskFields("user", 1, "bea");
    question[0].second = "delete";
    Fields groupQuestion = taskFields("group", 1, "admin");
    groupQuestion[0].second = "delete";
    Fields rootQuestion = taskFields("user", 3, "root");
    rootQuestion[0].second = "delete";
    const struct {
        const char *name;
        Fields fields;
        const char *message;
    } posts[] = {
        {"renumbered meanwhile", userFields(1, "bea", "bea", "new"),
         "The list has changed meanwhile: this entry is 'ann' now, not 'bea'. Nothing was saved."},
        {"deleted meanwhile", userFields(9, "zoe", "zoe", "new"),
         "There is no such user; it may have been deleted meanwhile."},
        {"renumbered before it was deleted", question, "The list has changed meanwhile"},
        {"built-in group", groupQuestion, "The group 'admin' is built in and can not be deleted."},
        {"root", rootQuestion, "The root user can not be deleted."},
    };
    for (const auto &row : posts)
        EXPECT_TRUE(post(row.fields, login()).has(row.message)) << row.name;

    const struct {
        const char *query;
        const char *message;
    } links[] = {
        {"action=disable&index=0&type=user", "There is no such user"},
        {"action=disable&index=-1&type=user", "There is no such user"},
        {"action=disable&index=1x&type=user", "There is no such user"},
        {"action=edit&index=99999999999999999999&type=user", "There is no such user"},
        {"action=delete&index=4&type=user", "There is no such user"},
        {"action=edit&index=7&type=group", "There is no such group"},
        {"action=disable&index=3&type=user", "The root user can not be disabled."},
        {"action=disable&index=1&type=group", "Groups cannot be enabled or disabled"},
        {"action=enable&index=1&type=group", "Groups cannot be enabled or disabled"},
        {"action=disable&index=1&type=users", "Add User"},
        {"action=destroy&index=1&type=user", "Add User"},
    };
    for (const auto &row : links) {
        const Response page = get(std::string("form=users&") + row.query, login());
        EXPECT_TRUE(page.has(row.message)) << row.query;
        EXPECT_TRUE(page.has("Add User")) << row.query << ": the list follows";
    }
    EXPECT_TRUE(get("form=users", login()).has("<i>The root user has no editable groups</i>"));
    EXPECT_EQ(read(passwd), accounts);
    EXPECT_EQ(read(config_file), stored);

    // An administrator does not lock himself out.
    configure("config.users.user1.groups.group1", "admin");
    for (const char *action : {"disable", "delete"}) {
        Fields fields = taskFields("user", 1, "ann");
        fields[0].second = action;
        EXPECT_TRUE(post(fields, login("ann"))
                        .has(std::string("You can not ") + action +
                             " the account that you are logged in with."));
    }
    EXPECT_EQ(read(passwd), accounts);
}

TEST_F(Users, KeysComeAsAFileToo) {
    addTwo();
    const std::string field = "config.users.user1.ssh_auth_keys.file";
    const std::string file = "/etc/config/users/ann/.ssh/authorized_keys";
    const Fields fields =
        userFields(1, "ann", "ann", "********", {{"config.users.user1.ssh_auth_keys", key_one}});
    const struct {
        const char *name;
        const char *fileName;
        std::string contents;
        const char *message;
    } rows[] = {
        {"bad name", "my key.pub", key_two, "File name contains illegal characters"},
        {"path", "../keys", key_two, "File name contains illegal characters"},
        {"too large", "keys", std::string(16384, 'a'),
         "The file of SSH keys is too large: it may hold 16383 bytes."},
        {"much too large", "keys", std::string(1100000, 'a'),
         "The file of SSH keys is too large: it may hold 16383 bytes."},
        {"both too large", "keys", std::string(key_two) + std::string(16340, 'a'),
         "<i>SSH Authorized Keys</i> can not be longer than 16383 bytes."},
        {"binary", "keys", std::string("ssh-rsa A\0b", 11),
         "The file of SSH keys is no text file. Upload a public key."},
        {"private key", "id_rsa", "-----BEGIN OPENSSH PRIVATE KEY-----\n",
         "<i>SSH Authorized Keys, line 2</i> must be assigned a <i>SSH Authentication Key</i>."},
    };
    for (const auto &row : rows) {
        const Response response = upload(fields, field, row.fileName, row.contents);
        EXPECT_TRUE(response.has(row.message)) << row.name;
        EXPECT_FALSE(exists(file)) << row.name;
    }
    EXPECT_TRUE(saved(upload(fields, field, "", ""))) << "no file chosen";
    ASSERT_TRUE(saved(upload(fields, field, "id_rsa.pub", std::string(key_two) + "\n")));
    EXPECT_EQ(read(file), std::string(key_one) + "\n" + key_two + "\n");
    for (const auto &entry : fs::directory_iterator(onHost("/tmp")))
        EXPECT_NE(entry.path().filename().string().substr(0, 7), "upload-") << entry.path();

    // A file of the user's own is left alone while the page names no keys.
    put("/etc/config/users/bea/.ssh/authorized_keys", "her own");
    ASSERT_TRUE(saved(post(userFields(2, "bea", "bea", "changed"), login())));
    EXPECT_EQ(read("/etc/config/users/bea/.ssh/authorized_keys"), "her own");
}

} // namespace
} // namespace zandorin::test
