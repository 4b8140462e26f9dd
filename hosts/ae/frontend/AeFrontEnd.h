// The effect host's command-line front end: runs a plug-in over a PNG or a
// numbered PNG sequence as After Effects or Premiere Pro would, and writes
// PNGs with alpha. RunAeFrontEnd is the whole program; main() only calls it.
#pragma once
#include "AeEffectHost.h"

#include <iosfwd>
#include <string>
#include <vector>

// Exit codes: 0 done; 1 the run failed (a plug-in error, a picture that cannot
// be read or written, handles or device memory left at exit); 2 bad usage.
int RunAeFrontEnd(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// ---- pieces of the front end, reachable from tests ----

// A parameter by its English name as the host shows it; a name that two
// parameters share takes its group ("Hue/blue"), and any name may. Group
// records are not settable. -1 and a reason when nothing matches.
A_long FindParam(AeEffectHost& effect, const std::vector<std::string>& englishNames, const std::string& name,
                 std::string* error);
// The names the parameters show in English, group-qualified where needed.
std::vector<std::string> EnglishNames(AeEffectHost& effect);
// Sets "NAME=VALUE": a float slider takes a number within its valid range, a
// checkbox on/off, a colour #RRGGBB, a popup one of its choices (or its
// number). False and a reason otherwise; nothing is clamped.
bool ApplySetting(AeEffectHost& effect, const std::vector<std::string>& englishNames, const std::string& setting,
                  std::string* error);
