#pragma once
// Multipage TIFF sources: counting their pages with libtiff (directories,
// less the reduced-resolution copies of another image, as
// pdfengine/image/tiffpages.h tells them), and rewriting a multipage file
// with old-style JPEG compression (TIFF compression 6, which the PDF engine
// cannot take page by page) into a temporary JPEG-compressed TIFF whose
// pages the engine then loads.
//
// libtiff's diagnostics are never shown as they come: its process-wide
// handlers are silenced, failures are told by return values, and the damage
// a rewrite decodes past is kept for the job's lines (the copy itself reads
// whole). Paths are UTF-8 and are never cut.
#include "engine/jobwarnings.h"

#include <QString>

#include <atomic>
#include <functional>
#include <vector>

namespace tamvero::engine {

struct TIFFSourceInfo {
    int pageCount = 0;     // page directories; 0 before counting
    int compression = -1;  // -1 not counted / not opened, 1 none old-style, 6 some old-style JPEG
};

// Counts the pages and looks for old-style JPEG among them. 1 when counted, 0
// when the file does not open (info.compression -1). Only regular files.
int CountTIFFPages(const QString& path, TIFFSourceInfo& info);

// Progress of a rewrite: (directories copied, page count). Also the point
// where a paused job waits; answer false to stop (the job was cancelled).
using RewriteProgress = std::function<bool(int copied, int pageCount)>;

// Rewrites every page of `source` into `output` (JPEG, quality 30,
// YCbCr from RGB). Returns -2 when the output cannot be created, -3 when the
// source cannot be opened, 0 when the first page fails, 1 when done
// (also after a stop, and after a failure at a later page). On 0 and
// negative results no output file is left behind. `damage`, when given,
// gets a line for each copied page (numbered from 1) whose data libtiff
// decoded past damage.
int RewriteOldJPEGTIFF(const QString& source, const QString& output, const TIFFSourceInfo& info,
                       const RewriteProgress& progress = {}, std::vector<EngineWarning>* damage = nullptr);

// The private folder of temporary copies: "<data home>/Norvalde Software/
// Tamvero PDF Manager (Professional Edition)/temp" (0700), created on
// demand; empty when it cannot be made.
QString temporaryCopyFolder();

// A temporary copy of one source that is removed when the object ends (or
// by remove()): a new file (0600) in the private folder named after the
// source, never an existing file.
class TemporaryTIFFCopy {
public:
    TemporaryTIFFCopy() = default;
    ~TemporaryTIFFCopy();
    TemporaryTIFFCopy(const TemporaryTIFFCopy&) = delete;
    TemporaryTIFFCopy& operator=(const TemporaryTIFFCopy&) = delete;

    // Reserves a new empty file for the copy of `sourceName` in `folder`
    // (temporaryCopyFolder() when empty). False when none could be made.
    bool create(const QString& sourceName, const QString& folder = {});
    const QString& path() const { return m_path; }
    void remove();

private:
    QString m_path;
};

// What the build does with a TIFF source before its pages are placed.
struct PreparedTIFFSource {
    bool counted = false;    // the file was counted: take the TIFF page loop
    TIFFSourceInfo info;
    QString loadPath;        // the file whose pages are loaded
    bool temporary = false;  // loadPath is a temporary copy
    // Pages of the source that the copy holds as libtiff decoded them past
    // damage, with the damage: the job's lines for them.
    std::vector<EngineWarning> damage;
};

// Counts the source and rewrites a multipage old-style JPEG file into
// `copy`. A single-page old-style JPEG file and a failed rewrite keep the
// source itself as loadPath.
PreparedTIFFSource PrepareTIFFSource(const QString& path, const QString& name, TemporaryTIFFCopy& copy,
                                     const RewriteProgress& progress = {});

}  // namespace tamvero::engine
