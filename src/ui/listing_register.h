// The register of printed lists (LST): every list file kept on disk is recorded by its code, so
// that the printed-lists utility can show, print again or delete it.
#pragma once

#include <string>

#include "platform/xbase/session.h"
#include "ui/listing.h"

namespace payora::ui {

// INLIST: the record of list `code` (found by code, else appended) gets the application, the
// code, the listing's title (25), today's date and time, the width, page length and page count;
// no printer or paper and no start sequence (a text listing has none). The update counter is
// raised (999 wraps to 0). False when the installation registers no such table or it cannot be
// written; the list file itself stays either way.
bool recordList(xbase::Session& session, const Listing& listing, const std::string& code,
                int pages);

}  // namespace payora::ui
