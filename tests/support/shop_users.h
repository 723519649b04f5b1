// Two real clerks of one group for the tests of a shop folder shared by a
// group (the README's 2770 folder): made with useradd when the test runs as
// root, removed again at the end. A test runs code as either of them in a
// forked child and gets its exit status back.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace px {

class ShopUsers {
public:
    ShopUsers() {
        if (::geteuid() != 0) {
            skip_reason = "making clerks needs root";
            return;
        }
        const std::string id = std::to_string(::getpid());
        group_name = "pxshop" + id;
        alice_name = "pxalice" + id;
        bob_name = "pxbob" + id;
        if (!run({"groupadd", group_name})) {
            skip_reason = "groupadd failed";
            return;
        }
        made_group_ = true;
        for (const std::string* name : {&alice_name, &bob_name}) {
            if (!run({"useradd", "-M", "-N", "-g", group_name, "-s", "/usr/sbin/nologin", *name})) {
                skip_reason = "useradd failed";
                return;
            }
            made_.push_back(*name);
        }
        alice = ::getpwnam(alice_name.c_str())->pw_uid;
        bob = ::getpwnam(bob_name.c_str())->pw_uid;
        group = ::getgrnam(group_name.c_str())->gr_gid;
    }
    ~ShopUsers() {
        for (const std::string& name : made_) run({"userdel", name});
        if (made_group_) run({"groupdel", group_name});
    }
    ShopUsers(const ShopUsers&) = delete;
    ShopUsers& operator=(const ShopUsers&) = delete;

    // The README's shared folder: root's, the group's, 2770.
    void share(const std::filesystem::path& dir, uid_t owner = 0) const {
        if (::chown(dir.c_str(), owner, group) != 0 || ::chmod(dir.c_str(), 02770) != 0)
            std::abort();
    }

    // `job` run as the clerk (the group theirs, mask 0007) in a child: its
    // return value, or -1 when the child did not end by itself.
    int as(uid_t user, const std::function<int()>& job) const {
        const pid_t child = ::fork();
        if (child == 0) {
            const gid_t groups[] = {group};
            if (::setgroups(1, groups) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0)
                ::_exit(99);
            ::umask(0007);
            ::_exit(job());
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string skip_reason;  // empty when the clerks were made
    std::string group_name, alice_name, bob_name;
    uid_t alice = 0, bob = 0;
    gid_t group = 0;

private:
    static bool run(std::vector<std::string> args) {
        const pid_t child = ::fork();
        if (child == 0) {
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    bool made_group_ = false;
    std::vector<std::string> made_;
};

}  // namespace px
