#pragma once
// How many descriptors of this process are open on a file: a test sees that
// another thread has reached a point that opens it (a lock file it waits
// on), where no signal of its own says so.
#include <QString>

namespace tamvero::test {

// The descriptors of this process open on the file at path; 0 when no
// such file exists.
int descriptorsOpenOn(const QString& path);

}  // namespace tamvero::test
