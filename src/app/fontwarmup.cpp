#include "app/fontwarmup.h"

#include <fontconfig/fontconfig.h>

namespace tamvero::app {

FontConfigurationWarmUp::FontConfigurationWarmUp() : m_thread([] { FcInit(); }) {}

FontConfigurationWarmUp::~FontConfigurationWarmUp() { wait(); }

void FontConfigurationWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

}  // namespace tamvero::app
