#pragma once
// Reading a written PDF back for its checks, from memory.
//
// libqpdf's file input seeks the file (a system call, and its buffer
// dropped) for every object it reads; a check that walks an output of
// 100 000 objects spends most of its time in the kernel there. Tests read
// outputs whole into memory instead, which libqpdf reads without a call.

#include <string>

class QPDF;

namespace tamvero::test {

// qpdf.processFile(path, password) with the file's bytes read into memory
// first; throws what processFile throws, and std::runtime_error when the
// file cannot be read.
void processInMemory(QPDF& qpdf, const std::string& path, const char* password = nullptr);

}  // namespace tamvero::test
