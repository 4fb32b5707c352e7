// payora-admin password: the hash it stores is what the program checks; clearing removes it;
// unusable passwords are refused; the developer password of the month.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/access_test.h"
#include "core/developer_tools.h"
#include "core/passwords.h"
#include "core/startup.h"
#include "data/fake_frontend.h"
#include "data/temp_dir.h"

namespace payora {
namespace {

namespace fs = std::filesystem;

struct AdminRun {
  int code;
  std::string out;
};

AdminRun admin(const std::string& args, const std::string& input = "") {
  const char* env = std::getenv("PAYORA_ADMIN");
  std::string bin = fs::absolute(env ? env : std::string(PAYORA_BINARY_DIR) + "/payora-admin");
  std::string cmd = "printf '%s' '" + input + "' | '" + bin + "' " + args + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  AdminRun r{-1, {}};
  char buf[4096];
  for (size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  int status = p ? ::pclose(p) : -1;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

core::StoredPasswords stored(const std::string& dir) {
  xbase::Session s;
  data::setFrontend(s, std::make_shared<testing::FakeFrontend>());
  core::setAccessTest(s, [](xbase::Session&, std::string_view, std::string_view) { return true; });
  core::openSession(s, dir);
  auto p = core::readPasswords(s);
  EXPECT_TRUE(p.has_value());
  return p.value_or(core::StoredPasswords{});
}

class PasswordCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(admin("init '" + dir() +
                    "' --force --sample '" PAYORA_SOURCE_DIR "/tests/fixtures/installation'")
                  .code,
              0);
  }
  std::string dir() const { return tmp.path() + "/inst"; }
  testing::TempDir tmp;
  testing::ScopedEnv fil0{"Q_FIL0", nullptr};
};

TEST_F(PasswordCommand, SetThenClear) {
  AdminRun set = admin("password '" + dir() + "' special", "Secret1\n");
  ASSERT_EQ(set.code, 0) << set.out;
  core::StoredPasswords p = stored(dir());
  EXPECT_FALSE(p.normal.set());
  ASSERT_TRUE(p.special.set());
  EXPECT_EQ(core::matchPassword(p.special, "SECRET1   "), core::PasswordMatch::kHash);
  EXPECT_EQ(core::matchPassword(p.special, "SECRET2   "), core::PasswordMatch::kNo);

  AdminRun cleared = admin("password '" + dir() + "' special --clear");
  ASSERT_EQ(cleared.code, 0) << cleared.out;
  EXPECT_FALSE(stored(dir()).special.set());
}

TEST_F(PasswordCommand, RefusesWhatTheEntryCannotHold) {
  for (const char* input : {"", "   \n", "unsprezecec\n"}) {
    AdminRun r = admin("password '" + dir() + "' normal", input);
    EXPECT_EQ(r.code, 2) << input << r.out;
  }
  EXPECT_EQ(admin("password '" + dir() + "' other", "x\n").code, 2);
  EXPECT_FALSE(stored(dir()).normal.set());
}

TEST_F(PasswordCommand, DeveloperPasswordOfTheMonth) {
  AdminRun r = admin("password developer 'ab1*'");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, core::developerPassword("ab1*", core::firstOfCurrentMonth()) + "\n");
  EXPECT_EQ(admin("password developer abcD").code, 2);
}

}  // namespace
}  // namespace payora
