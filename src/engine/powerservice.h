#pragma once
// Turning the computer off after a job. The program's service asks logind
// (through systemctl, started with an argument vector, never a shell);
// tests install a fake that records the request.
#include <memory>

namespace tamvero::engine {

class PowerService {
public:
    virtual ~PowerService() = default;
    // Asks the system to power off; false when the request could not be
    // made.
    virtual bool powerOff() = 0;
};

// The service of this process: the logind one unless replaced.
PowerService& powerService();
// Replaces the service (not owned; null restores the logind one).
void installPowerService(PowerService* service);

class LogindPowerService : public PowerService {
public:
    bool powerOff() override;
};

}  // namespace tamvero::engine
