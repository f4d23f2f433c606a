// The optional list of program files the updater may install: the patch
// protocol carries no signature, so a player or a packager who wants downloaded
// programs checked names a file of their SHA-256 sums (env VELTROP_TRUST), in
// the format sha256sum writes ("<64 hex digits>  <file name>").
#pragma once

#include "updater/Sha256.h"

#include <string>
#include <utility>
#include <vector>

class CTrustList {
public:
    // False (with nothing loaded) when the file cannot be read or a line is not
    // a sum and a name.
    bool Load(const std::string& path);
    bool Parse(const std::string& text);
    // True when the name is listed with exactly this sum.
    bool Allows(const std::string& name, const Sha256Digest& digest) const;
    size_t GetCount() const { return m_aEntries.size(); }

private:
    std::vector<std::pair<std::string, Sha256Digest>> m_aEntries;
};
