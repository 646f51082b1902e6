#pragma once
// The file browser list's profile for the shared list core: its eleven
// columns, sort commands and sort state. It borrows the listing's records.
#include "filelists/listprofile.h"

namespace tamvero::browser {

const filelists::ListProfile& browserListProfile();

}  // namespace tamvero::browser
