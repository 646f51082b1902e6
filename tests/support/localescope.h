#pragma once
// Switches the whole process to a named locale for a scope: the C library
// (setlocale), the environment (LC_ALL, which child processes and Qt's
// system locale read) and Qt's default locale. The destructor restores all
// three. A locale the system does not have fails the test that asked for it
// rather than letting it pass in the C locale; scripts/install-deps.sh
// generates the ones the tests use (de_DE.UTF-8, en_US.UTF-8).
//
//   const tamvero::test::LocaleScope german("de_DE.UTF-8");
//   ASSERT_TRUE(german.active());
#include <QByteArray>
#include <QLocale>

#include <optional>
#include <string>

namespace tamvero::test {

class LocaleScope {
public:
    explicit LocaleScope(const char* name);
    ~LocaleScope();
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

    bool active() const { return m_active; }

private:
    std::string m_savedC;
    std::optional<QByteArray> m_savedLcAll;
    QLocale m_savedQt;
    bool m_active = false;
};

}  // namespace tamvero::test
