// Sending a finished list file to the system's print spooler (CUPS' lp): the program only
// needs to hand over a file; choosing and driving the printer is the spooler's business.
#pragma once

#include <string>

namespace payora::os {

struct SpoolResult {
  bool ok = false;
  bool noSpooler = false;  // the spooler's command is not installed
  int status = 0;          // the command's exit status when it ran
};

// Runs `program` (default "lp", looked up on PATH) with "-s", "-t" title and the file, without
// a shell, and waits for it. `printer`, when not empty, is passed as "-d" printer.
SpoolResult spoolFile(const std::string& file, const std::string& title,
                      const std::string& printer = {}, const std::string& program = "lp");

}  // namespace payora::os
