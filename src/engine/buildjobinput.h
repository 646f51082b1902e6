#pragma once
// What a build takes from the main window, copied on the GUI thread before
// the worker starts: the working sources in job order and the General
// page's values as they stood. The worker reads nothing else of the window.
#include <QString>
#include <QtGlobal>

#include <vector>

namespace tamvero::engine {

// One source of a build, as its list showed it.
struct BuildSource {
    QString path;  // full path
    QString name;  // file name as the list shows it
    qint64 size = 0;
    QString rotation = QStringLiteral("0");  // "0", "90", "180", "270" counter-clockwise
};

// The General page's committed values that a build reads.
struct BuildGeneralValues {
    int buildMode = 0;          // 0 one PDF per source, 1 all into one
    int nameOption = 0;         // 0 the source's name, 1 the set name
    QString name;               // the set name, without ".pdf"
    int pathOption = 0;         // 1: the set folder
    QString folder;             // the set folder
    int existingFilePolicy = 0; // 0 numbered, 1 overwrite, 2 skip, 3 ask
    int skipUnsupported = 1;
    int openAfterBuilding = 0;
    int turnOffWhenFinished = 0;
};

struct BuildJobInput {
    std::vector<BuildSource> sources;  // before filtering, in list order
    int sourceCount = 0;               // as the list reported it
    bool allFiles = true;              // scope
    bool listMode = false;             // a hand-off start
    bool recursive = false;
    QString currentFolder;             // the file browser list's folder
    QString jobTypes;                  // ".jpg .jpeg ... " keys the job accepts
    BuildGeneralValues general;
};

}  // namespace tamvero::engine
