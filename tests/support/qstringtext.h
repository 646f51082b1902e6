#pragma once
// QString as text GoogleTest can compare and print.
#include <QString>

#include <string>

namespace tamvero::test {

inline std::string str(const QString& text) { return text.toStdString(); }

}  // namespace tamvero::test
