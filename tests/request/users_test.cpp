#include "platform/libzandorin/config_tree.h"
#include "tests/support/request_test.h"
#include "util/files.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <regex>

#include <crypt.h>

namespace zandorin::test {
namespace {

namespace fs = std::filesystem;

constexpr const char *passwd = "/etc/config/passwd";
constexpr const char *config_file = "/etc/config/config.xml";
constexpr const char *key_one = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAA ann@home";
constexpr const char *key_two = "ssh-rsa AAAAB3NzaC1yc2E= second";

class Users : public RequestTest {
  protected:
    std::string value(const std::string &key) const {
        const auto document = platform::parseXml(read(config_file));
        const auto *element = platform::findElement(document.value().root, "config." + key);
        return element == nullptr ? "" : element->text();
    }

    std::string account(const std::string &name) const {
        std::smatch match;
        const std::string text = read(passwd);
        return std::regex_search(text, match, std::regex("(^|\n)(" + name + ":[^\n]*)"))
                   ? match[2].str()
                   : "";
    }
    bool hasPassword(const std::string &name, const std::string &password) const {
        const std::string line = account(name);
        const auto start = line.find(':') + 1;
        const std::string hash = line.substr(start, line.find(':', start) - start);
        const char *made = ::crypt(password.c_str(), hash.c_str());
        return made != nullptr && hash == made;
    }

    /// The fields that a page of user or group `index`, opened with that name, sends besides its
    /// own. An empty name adds.
    static Fields task(const std::string &type, int index, const std::string &opened) {
        return {{"action", opened.empty() ? "add" : "edit"},
                {"type", type},
                {"index", std::to_string(index)},
                {"opened", opened},
                {"form", "users"},
                {"apply", "Apply"}};
    }
    /// A user's page as it is sent: a name, and a password unless it stays as it is.
    static Fields user(int index, const std::string &opened, const std::string &name,
                       const std::string &password, const Fields &more = {}) {
        const std::string key = "config.users.user" + std::to_string(index);
        Fields fields = task("user", index, opened);
        fields.insert(fields.begin(), {{key + ".username", name},
                                       {key + ".password", password},
                                       {key + ".confirm", password}});
        fields.insert(fields.begin(), more.begin(), more.end()); // the first of a name counts
        return fields;
    }
    static Fields group(int index, const std::string &opened, const std::string &name,
                        const Fields &more = {}) {
        Fields fields = task("group", index, opened);
        fields.emplace_back("config.groups.group" + std::to_string(index) + ".name", name);
        fields.insert(fields.begin(), more.begin(), more.end());
        return fields;
    }

    Response upload(const Fields &fields, const std::string &name, const std::string &fileName,
                    const std::string &contents) {
        std::string body;
        for (const auto &[field, text] : fields)
            body += "--b\r\nContent-Disposition: form-data; name=\"" + field + "\"\r\n\r\n" + text +
                    "\r\n";
        body += "--b\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" +
                fileName + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + contents +
                "\r\n--b--\r\n";
        return request({{"REQUEST_METHOD", "POST"},
                        {"CONTENT_TYPE", "multipart/form-data; boundary=b"},
                        {"HTTP_COOKIE", login()}},
                       body);
    }

    void addTwo() {
        ASSERT_TRUE(post(user(1, "", "ann", "secret-1"), login())
                        .has("Changes to configuration succeeded."));
        ASSERT_TRUE(post(user(2, "", "bea", "secret-2"), login())
                        .has("Changes to configuration succeeded."));
    }
};

bool saved(const Response &response) {
    return response.has(" has been saved.") && !response.has("error-message");
}

TEST_F(Users, EveryFieldOfAUserIsSavedAndShownAgain) {
    configure("config.power.outlets.outlet1.label", "Rack <1>");
    expectLog("<i>Description</i> can not contain markup.");
    Response page = get("form=users", login());
    EXPECT_TRUE(page.has("No users currently configured."));
    const Response added =
        post(user(1, "", "ann", "s:e'c\"ret",
                  {{"config.users.user1.description", "Ann & Co"},
                   {"group.admin", "on"},
                   {"group.pmshell", "on"},
                   {"group.made-up", "on"},
                   {"config.users.user1.ssh_pubkey_only", "on"},
                   {"config.users.user1.password_nvflash", "on"},
                   {"config.users.user1.dashboard", "night-shift"},
                   {"config.users.user1.callback.enabled", "on"},
                   {"config.users.user1.callback.phone", "+43.1.5551234"},
                   {"config.users.user1.port3", "on"},
                   {"config.users.user1.power.outlet1", "on"},
                   {"config.users.user1.ssh_auth_keys",
                    std::string(key_one) + "\r\n\r\n# a comment\r\n" + key_two + "\r\n"}}),
             login());
    ASSERT_FALSE(saved(added)) << "markup in a description";
    EXPECT_TRUE(added.has("<i>Description</i> can not contain markup."));
    EXPECT_TRUE(added.has("value=\"Ann &amp; Co\"")) << "nothing typed is lost";
    EXPECT_TRUE(added.has("value=\"night-shift\""));
    EXPECT_FALSE(added.has("ecret")) << "but passwords";
    EXPECT_TRUE(added.has("Nothing was saved. Type the password again."));

    const std::string key = "config.users.user1";
    ASSERT_TRUE(
        saved(post(user(1, "", "ann", "s:e'c\"ret",
                        {{key + ".description", "Ann of ops"},
                         {"group.admin", "on"},
                         {"group.pmshell", "on"},
                         {"group.made-up", "on"},
                         {key + ".ssh_pubkey_only", "on"},
                         {key + ".password_nvflash", "on"},
                         {key + ".dashboard", "night-shift"},
                         {key + ".callback.enabled", "on"},
                         {key + ".callback.phone", "+43.1.5551234"},
                         {key + ".port3", "on"},
                         {key + ".power.outlet1", "on"},
                         {key + ".ssh_auth_keys",
                          std::string(key_one) + "\r\n\r\n# a comment\r\n" + key_two + "\r\n"}}),
                   login())));
    EXPECT_TRUE(hasPassword("ann", "s:e'c\"ret"));
    EXPECT_EQ(value("users.user1.password"), "x");
    EXPECT_EQ(value("users.total"), "1");
    EXPECT_FALSE(read(config_file).find("made-up") != std::string::npos);
    const std::string file = "/etc/config/users/ann/.ssh/authorized_keys";
    EXPECT_EQ(read(file), std::string(key_one) + "\n" + key_two + "\n");
    EXPECT_EQ(fs::status(onHost(file)).permissions(), fs::perms(0600));

    page = get("form=users&action=edit&index=1&type=user", login());
    for (const char *text :
         {"value=\"ann\"", "value=\"Ann of ops\"", "name=\"group.admin\" value=\"on\" checked",
          "name=\"group.pmshell\" value=\"on\" checked", "name=\"group.netgrp\" value=\"on\">",
          "user1.ssh_pubkey_only\" value=\"on\" checked",
          "user1.password_nvflash\" value=\"on\" checked", "value=\"night-shift\"",
          "user1.callback.enabled\" value=\"on\" checked", "value=\"+43.1.5551234\"",
          "user1.port3\" type=\"checkbox\" checked", "user1.port2\" type=\"checkbox\">",
          "user1.power.outlet1\" value=\"on\" checked>Rack &lt;1&gt;",
          "user1.password\" value=\"********\""})
        EXPECT_TRUE(page.has(text)) << text;
    EXPECT_TRUE(page.has("home&#x0a;ssh-rsa"));

    // All of it goes again, and the password stays.
    const std::string line = account("ann");
    ASSERT_TRUE(saved(post(user(1, "ann", "ann", "********"), login())));
    EXPECT_NE(log().find("Password has not changed: ann"), std::string::npos);
    EXPECT_TRUE(hasPassword("ann", "s:e'c\"ret"));
    EXPECT_FALSE(exists(file));
    for (const char *field : {"description", "groups.group1", "groups.total", "ssh_pubkey_only",
                              "password_nvflash", "dashboard", "callback.enabled", "callback.phone",
                              "port3", "power.outlet1", "ssh_auth_keys"})
        EXPECT_EQ(value(std::string("users.user1.") + field), "") << field;
    EXPECT_TRUE(get("form=users", login())
                    .has("No groups assigned. <i>User has no Management Console access</i>"));
}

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
        {"no name", user(3, "", "", "p"), "<i>Username</i> can not be empty."},
        {"a colon", user(3, "", "a:0:0", "p"),
         "<i>Username</i> must be assigned a <i>User Name</i>. The value '<i>a:0:0</i>' "
         "is invalid."},
        {"a line", user(1, "ann", "ann\nevil::0:0:::/bin/sh", "********"), "is invalid."},
        {"a path", user(3, "", "../../root", "p"), "is invalid."},
        {"a command", user(3, "", "a;reboot", "p"), "is invalid."},
        {"several addresses", user(3, "", "a@b.org,c@d.org", "p"),
         "<i>Username</i> can only hold letters"},
        {"too long", user(3, "", std::string(65, 'a'), "p"),
         "<i>Username</i> can not be longer than 64 bytes."},
        {"taken", user(3, "", "ann", "p"), "There is a user 'ann' already."},
        {"taken by renaming", user(1, "ann", "bea", "********"), "There is a user 'bea' already."},
        {"of the system", user(3, "", "www", "p"), "The account 'www' belongs to the system."},
        {"root", user(3, "", "root", "p"), "The account 'root' belongs to the system."},
        {"description with a colon",
         user(1, "ann", "ann", "********", {{key + ".description", "a:b"}}),
         "<i>Description</i> can not contain \":\" or control characters."},
        {"description of two lines",
         user(1, "ann", "ann", "********", {{key + ".description", "a\nevil::0:0:::"}}),
         "<i>Description</i> can not contain markup."},
        {"no password", user(3, "", "joe", ""),
         "Password cannot be empty when using <i>Local File</i> authentication for user: 'joe'"},
        {"placeholder of nothing", user(3, "", "joe", "********"),
         "Password cannot be empty when using <i>Local File</i> authentication for user: 'joe'"},
        {"password of two lines", user(1, "ann", "ann", "a\nb"),
         "<i>Password</i> can not contain control characters."},
        {"long password", user(1, "ann", "ann", std::string(256, 'p')),
         "<i>Password</i> can not be longer than 255 bytes."},
        {"mismatch", user(1, "ann", "ann", "new", {{key + ".confirm", "other"}}),
         "Password mismatch for user: 'ann'"},
        {"mismatch of a hostile name",
         user(3, "", "<b>", "new", {{"config.users.user3.confirm", "x"}}),
         "Password mismatch for user: '&lt;b&gt;'"},
        {"clear password needed", user(1, "ann", "ann", "********", {{"group.dialin", "on"}}),
         "When initially adding users to one of the following groups: dialin, pptpd, the user's "
         "password must be respecified."},
        {"no number to call",
         user(1, "ann", "ann", "********", {{key + ".callback.enabled", "on"}}),
         "<i>Dial-Back</i> needs a phone number."},
        {"no phone number",
         user(1, "ann", "ann", "********", {{key + ".callback.phone", "call me"}}),
         "<i>Dial-Back Phone Number</i> must be assigned a <i>Phone Number</i>."},
        {"no key",
         user(1, "ann", "ann", "********",
              {{key + ".ssh_auth_keys", std::string(key_one) + "\nnonsense"}}),
         "<i>SSH Authorized Keys, line 2</i> must be assigned a <i>SSH Authentication Key</i>. "
         "The value '<i>nonsense</i>' is invalid."},
        {"hidden line in a key",
         user(1, "ann", "ann", "********",
              {{key + ".ssh_auth_keys", std::string(key_one) + "\rx"}}),
         "<i>SSH Authorized Keys, line 1</i> can not contain control characters."},
        {"too many keys", user(1, "ann", "ann", "********", {{key + ".ssh_auth_keys", long_key}}),
         "<i>SSH Authorized Keys</i> can not be longer than 16383 bytes."},
        {"group without a name", group(7, "", ""), "<i>Group Name</i> can not be empty."},
        {"group with a line", group(7, "", "a\nroot:x:0:"),
         "<i>Group Name</i> must be assigned a <i>Posix Group Name</i>."},
        {"group that is taken", group(7, "", "netgrp"), "There is a group 'netgrp' already."},
        {"built-in group renamed", group(1, "admin", "boss"),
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
    EXPECT_TRUE(post(user(1, "", "joe", "", {{"group.pptpd", "on"}}), login())
                    .has("Password cannot be empty when user is in one of the following groups: "
                         "dialin, pptpd"));
    ASSERT_TRUE(saved(post(user(1, "", "joe", ""), login())));
    EXPECT_EQ(account("joe"), "joe:*:1000:1000::/etc/config/users/joe:/bin/bash")
        << "no password opens this account";
}

TEST_F(Users, RenamingMovesTheAccountAndEndsItsSessions) {
    addTwo();
    put("/etc/config/users/ann/notes", "hers");
    const std::string before = account("ann");
    const std::string cookie = login("ann", "anns-session");
    ASSERT_TRUE(saved(post(user(1, "ann", "anna", "********"), login())));
    EXPECT_EQ(account("ann"), "");
    std::string after = account("anna");
    EXPECT_EQ(std::regex_replace(after, std::regex("anna"), "ann"), before)
        << "id and password stay";
    EXPECT_EQ(read("/etc/config/users/anna/notes"), "hers");
    EXPECT_FALSE(exists("/etc/config/users/ann"));
    EXPECT_EQ(value("users.user1.username"), "anna");
    EXPECT_FALSE(exists("/var/run/.sessions/session-anns-session"));
}

TEST_F(Users, LinksEnableDisableAndDelete) {
    addTwo();
    const std::string hash = account("bea");
    const std::string cookie = login("bea", "beas-session");
    Response page = get("form=users", login());
    for (const char *action : {"edit", "delete", "disable"})
        EXPECT_TRUE(page.has(std::string("<a href=\"?form=users&amp;action=") + action +
                             "&amp;index=2&amp;type=user\">"))
            << action;

    page = get("form=users&action=disable&index=2&type=user", login());
    EXPECT_TRUE(page.has("Account for user: bea has been <b>disabled</b>"));
    EXPECT_EQ(value("users.user2.disabled"), "on");
    EXPECT_EQ(account("bea").find("bea:!"), 0U);
    EXPECT_FALSE(exists("/var/run/.sessions/session-beas-session"));
    EXPECT_TRUE(page.has("action=enable&amp;index=2&amp;type=user"));
    EXPECT_TRUE(page.has("<i>disabled</i>"));

    page = get("form=users&action=enable&index=2&type=user", login());
    EXPECT_TRUE(page.has("Account for user: bea has been <b>enabled</b>"));
    EXPECT_EQ(account("bea"), hash);

    page = get("form=users&action=delete&index=1&type=user&apply=Delete&opened=ann", login());
    EXPECT_TRUE(page.has("Delete the user 'ann' with the login account"));
    EXPECT_NE(account("ann"), "") << "a link alone deletes nobody";

    Fields question = task("user", 1, "ann");
    question[0].second = "delete";
    login("ann", "anns-session");
    ASSERT_TRUE(post(question, login()).has("User 'ann' has been deleted."));
    EXPECT_EQ(account("ann"), "");
    EXPECT_FALSE(exists("/etc/config/users/ann"));
    EXPECT_FALSE(exists("/var/run/.sessions/session-anns-session"))
        << "or it would come to life with the next user of that name";
    EXPECT_EQ(value("users.total"), "1");
    EXPECT_EQ(value("users.user1.username"), "bea");
    EXPECT_EQ(value("users.user2.username"), "");
}

TEST_F(Users, OldPagesAndStrangeRequestsChangeNothing) {
    addTwo();
    configure("config.users.user3.username", "root");
    configure("config.users.total", "3");
    const std::string accounts = read(passwd);
    const std::string stored = read(config_file);
    Fields question = task("user", 1, "bea");
    question[0].second = "delete";
    Fields groupQuestion = task("group", 1, "admin");
    groupQuestion[0].second = "delete";
    Fields rootQuestion = task("user", 3, "root");
    rootQuestion[0].second = "delete";
    const struct {
        const char *name;
        Fields fields;
        const char *message;
    } posts[] = {
        {"renumbered meanwhile", user(1, "bea", "bea", "new"),
         "The list has changed meanwhile: this entry is 'ann' now, not 'bea'. Nothing was saved."},
        {"deleted meanwhile", user(9, "zoe", "zoe", "new"),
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
        Fields fields = task("user", 1, "ann");
        fields[0].second = action;
        EXPECT_TRUE(post(fields, login("ann"))
                        .has(std::string("You can not ") + action +
                             " the account that you are logged in with."));
    }
    EXPECT_EQ(read(passwd), accounts);
}

TEST_F(Users, ARequestThatHadToWaitSeesWhatHasChanged) {
    addTwo();
    const std::string accounts = read(passwd);
    UniqueFd lock = lockFile(onHost("/etc/config/.users.lock"));
    ASSERT_TRUE(lock);
    const std::string cookie = login();
    auto answer =
        std::async(std::launch::async, [&] { return post(user(1, "ann", "ann", "new"), cookie); });
    // Long enough for it to have read the configuration.
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    configure("config.users.user1.username", "zoe");
    lock.reset();
    EXPECT_TRUE(answer.get().has("this entry is 'zoe' now, not 'ann'. Nothing was saved."));
    EXPECT_EQ(read(passwd), accounts);
}

TEST_F(Users, GroupsHaveRolesAndTakeTheirMembersAlong) {
    ASSERT_TRUE(saved(post(group(7, "", "ops",
                                 {{"role.status", "on"},
                                  {"role.root", "on"},
                                  {"config.groups.group7.description", "Operators"},
                                  {"config.groups.group7.port2", "on"}}),
                           login())));
    ASSERT_TRUE(saved(post(user(1, "", "ann", "secret", {{"group.ops", "on"}}), login())));
    Response page = get("form=users&action=edit&index=7&type=group", login());
    EXPECT_TRUE(page.has("name=\"role.status\" value=\"on\" checked><span title=\"See status, "
                         "statistics and dashboards\">status</span>"));
    EXPECT_TRUE(page.has("name=\"role.admin\" value=\"on\"><span"));
    EXPECT_TRUE(page.has("group7.port2\" type=\"checkbox\" checked"));
    EXPECT_TRUE(page.has("value=\"Operators\""));
    EXPECT_NE(read("/etc/config/group").find("ops:x:1001:\n"), std::string::npos);
    EXPECT_TRUE(get("form=sessions", login("ann")).has("Web Sessions"));
    EXPECT_TRUE(get("form=users", login("ann")).has("not authorized"));

    ASSERT_TRUE(saved(post(group(7, "ops", "night", {{"role.devices", "on"}}), login())));
    EXPECT_EQ(value("users.user1.groups.group1"), "night");
    EXPECT_EQ(read("/etc/config/group").find("ops"), std::string::npos);
    EXPECT_NE(read("/etc/config/group").find("night:x:1001:\n"), std::string::npos);
    EXPECT_TRUE(get("form=sessions", login("ann")).has("not authorized"));

    Fields question = task("group", 7, "night");
    question[0].second = "delete";
    ASSERT_TRUE(post(question, login()).has("Group 'night' has been deleted."));
    EXPECT_EQ(read(config_file).find("night"), std::string::npos);
    EXPECT_EQ(read("/etc/config/group").find("night"), std::string::npos);
    // Built-in roles are not to be taken away.
    page = get("form=users&action=edit&index=1&type=group", login());
    EXPECT_TRUE(page.has("name=\"role.power\" value=\"on\" disabled checked"));
}

TEST_F(Users, KeysComeAsAFileToo) {
    addTwo();
    const std::string field = "config.users.user1.ssh_auth_keys.file";
    const std::string file = "/etc/config/users/ann/.ssh/authorized_keys";
    const Fields fields =
        user(1, "ann", "ann", "********", {{"config.users.user1.ssh_auth_keys", key_one}});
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
    ASSERT_TRUE(saved(post(user(2, "bea", "bea", "changed"), login())));
    EXPECT_EQ(read("/etc/config/users/bea/.ssh/authorized_keys"), "her own");
}

TEST_F(Users, AccountFailureSavesNothing) {
    addTwo();
    const std::string stored = read(config_file);
    fs::rename(onHost(passwd), onHost("/etc/config/passwd.away"));
    fs::create_directory(onHost(passwd));
    // Root is looked up elsewhere: only the appliance's own file is out of reach.
    const auto ask = [this](Environment variables, const std::string &body) {
        variables["HTTP_COOKIE"] = login();
        variables["NSS_WRAPPER_PASSWD"] = onHost("/etc/config/passwd.away");
        return request(variables, body);
    };
    expectLog("Failed to open: /etc/config/passwd");
    const Response response =
        ask({{"REQUEST_METHOD", "POST"}, {"CONTENT_TYPE", "application/x-www-form-urlencoded"}},
            encode(user(3, "", "joe", "secret")));
    EXPECT_TRUE(response.has("The user's login account could not be changed. Nothing was saved in "
                             "the configuration."));
    EXPECT_TRUE(response.has("value=\"joe\"")) << "what was typed";
    EXPECT_TRUE(ask({{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "form=users"}}, "")
                    .has("no login account: edit the user and give a password"));
    EXPECT_EQ(read(config_file), stored);
}

TEST_F(Users, ConfigurationFailureIsToldAndCanBeMended) {
    // Nothing can take the place of a folder: the account is changed, the configuration is not.
    configure("config.delayed", "on");
    fs::create_directories(onHost("/etc/config/delayed/configurators/in-the-way"));
    expectLog("Failed to ");
    const Response response = post(user(1, "", "ann", "secret"), login());
    EXPECT_TRUE(response.has("Failed to save configuration changes."));
    EXPECT_TRUE(response.has("The login account has been changed already. Try again"));
    EXPECT_NE(account("ann"), "");

    fs::remove_all(onHost("/etc/config/delayed/configurators"));
    EXPECT_TRUE(post(user(1, "", "ann", "other"), login()).has("Changes to configuration queued."));
    EXPECT_TRUE(hasPassword("ann", "other")) << "the account without a user is taken over";
    EXPECT_EQ(value("users.user1.username"), "") << "queued";
}

} // namespace
} // namespace zandorin::test
