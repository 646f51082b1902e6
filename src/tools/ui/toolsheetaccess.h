#pragma once
// What a tool page needs of the sheet that hosts it: while one of the
// page's options or progress dialogs is open, the sheet takes no input and
// leaves the topmost band; afterwards it is enabled again and, when its
// "Always on top" switch is on, topmost again.
namespace tamvero::tools::ui {

class ToolSheetAccess {
public:
    virtual ~ToolSheetAccess() = default;
    virtual bool IsAlwaysOnTop() const = 0;
    // A tool dialog opens.
    virtual void holdForToolDialog() = 0;
    // The tool dialog has closed (every way of closing it).
    virtual void releaseAfterToolDialog() = 0;
};

}  // namespace tamvero::tools::ui
