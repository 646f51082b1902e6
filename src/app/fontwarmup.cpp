#include "app/fontwarmup.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

namespace tamvero::app {

FontConfigurationWarmUp::FontConfigurationWarmUp()
    : m_thread([platform = m_platform.get_future()]() mutable {
          FcInit();
          if (platform.get())
              QFontDatabase::families();  // fills the list of installed fonts
      })
{
}

FontConfigurationWarmUp::~FontConfigurationWarmUp() { wait(); }

void FontConfigurationWarmUp::platformReady()
{
    if (m_platformAnswered)
        return;
    m_platform.set_value(true);
    m_platformAnswered = true;
}

void FontConfigurationWarmUp::wait()
{
    // Without the platform the thread ends after the configuration read.
    if (!m_platformAnswered) {
        m_platform.set_value(false);
        m_platformAnswered = true;
    }
    if (m_thread.joinable())
        m_thread.join();
}

}  // namespace tamvero::app
