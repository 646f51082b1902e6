// libFuzzer target: the settings-file reader (registry hives) on arbitrary
// bytes. Started with a corpus folder, it first adds hives that the writer
// saves to the folder (a few keys and values of every type, odd type codes
// included), so the run starts from well-formed files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "platform/registryhive.h"

namespace {

using tamvero::platform::RegistryNamedValue;
using tamvero::platform::RegistryTree;
using tamvero::platform::RegistryType;
using tamvero::platform::RegistryValue;

RegistryTree seedTree(int variant)
{
    RegistryTree tree;
    tree.name = QStringLiteral("Settings");
    if (variant == 0)
        return tree;
    tree.values = {
        {QStringLiteral("Number"), RegistryValue::fromDword(42)},
        {QStringLiteral("Text"), RegistryValue::fromString(QStringLiteral("Tamvero"))},
        {QStringLiteral("Bytes"), RegistryValue::fromBinary(QByteArray("\x01\x02\x03", 3))},
        {QStringLiteral("Odd type"), RegistryValue::fromRaw(RegistryType(0x12345678u), QByteArray("abcd"))},
        {QStringLiteral("Last type"), RegistryValue::fromRaw(RegistryType(0xFFFFFFFFu), {})},
    };
    RegistryTree child;
    child.name = QStringLiteral("GeneralSettings");
    child.values = {{QStringLiteral("GeneralSettings_BuildMode"), RegistryValue::fromDword(1)}};
    if (variant == 2) {
        RegistryTree grandchild;
        grandchild.name = QStringLiteral("Deeper");
        grandchild.values = {{QString(), RegistryValue::fromString(QString(300, u'x'))}};
        child.subkeys.push_back(grandchild);
    }
    tree.subkeys.push_back(child);
    return tree;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i) {
        const QString folder = QFile::decodeName((*argv)[i]);
        if (folder.startsWith(u'-') || !QFileInfo(folder).isDir())
            continue;
        for (int variant = 0; variant < 3; ++variant) {
            const QString seed = folder + QStringLiteral("/writer-seed-%1.hive").arg(variant);
            if (!QFileInfo::exists(seed))
                tamvero::platform::writeRegistryHive(seed, seedTree(variant));
        }
        break;  // the first corpus folder only
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader takes regular files only; the file is removed before
    // returning, as the fuzzer ends its run with _exit.
    char name[] = "/tmp/tamvero-fuzz-hive-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return 0;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    ::close(fd);
    if (written == size)
        tamvero::platform::readRegistryHive(QFile::decodeName(name));
    ::unlink(name);
    return 0;
}
