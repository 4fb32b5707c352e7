// Where a listing goes: written as a list file in the installation's list folder, then shown on
// the screen in the text viewer or handed to the system's print spooler.
#pragma once

#include <string>

#include "platform/xbase/session.h"
#include "ui/listing.h"

namespace payora::ui {

enum class ListingDestination { Screen, Printer };

// The folder of the list files: the list catalogue's folder, else the temporary folder; ""
// when the installation registers neither.
std::string listFolder(xbase::Session& session);

// The list file a listing goes to: "ECRAN" + the station for the screen, "PRN" + the station for
// the printer, with the extension ".LST", in the list folder.
std::string listFilePath(xbase::Session& session, ListingDestination destination);

// Writes the list file (screen: pages filled to their length, recorded in the register of
// printed lists; printer: pages ended by form feeds) and shows it in the viewer or sends it to
// the spooler ("lp"). False, with the message
// shown, when the file cannot be written or the spooler is missing or refuses it.
bool outputListing(xbase::Session& session, const Listing& listing, ListingDestination destination);

// The destination asked in a box "Listare " + title ("Ecran", "Imprimanta", "Abandon"), then
// outputListing. False when abandoned or failed.
bool printListing(xbase::Session& session, const Listing& listing);

inline constexpr const char* kNoPrinter =
    "Nu exista imprimanta configurata (comanda lp lipseste) !";

}  // namespace payora::ui
