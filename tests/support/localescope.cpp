/*
 * The constructor records the C library locale and LC_ALL, then switches. If setlocale rejects the
 * name, it returns early and the scope stays inactive. The destructor restores everything either
 * way.
 */
#include "support/localescope.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

namespace tamvero::test {

LocaleScope::LocaleScope(const char* name)
{
    // Passing a null name only queries setlocale.
    const char* current = std::setlocale(LC_ALL, nullptr);
    m_savedC = current ? current : "C";
    if (qEnvironmentVariableIsSet("LC_ALL"))
        m_savedLcAll = qgetenv("LC_ALL");
    if (!std::setlocale(LC_ALL, name)) {
        ADD_FAILURE() << "the locale " << name
                      << " is not installed; scripts/install-deps.sh generates it";
        return;
    }
    qputenv("LC_ALL", name);
    // Qt reads "de_DE" from "de_DE.UTF-8"; the C locale maps to QLocale::c().
    const char* dot = std::strchr(name, '.');
    // For "de_DE.UTF-8" the dot is 5 bytes in, giving "de_DE"; with no dot, -1 takes the whole
    // name.
    const QString qtName = QString::fromLatin1(name, dot ? dot - name : -1);
    QLocale::setDefault(qtName == u"C" || qtName == u"POSIX" ? QLocale::c() : QLocale(qtName));
    m_active = true;
}

LocaleScope::~LocaleScope()
{
    std::setlocale(LC_ALL, m_savedC.c_str());
    if (m_savedLcAll)
        qputenv("LC_ALL", *m_savedLcAll);
    else
        qunsetenv("LC_ALL");
    QLocale::setDefault(m_savedQt);
}

}  // namespace tamvero::test
