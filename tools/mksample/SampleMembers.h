// The members of the sample "Bramwold.dat". Each member is made by its own generator;
// a new member is one more entry in the list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sample {

using Bytes = std::vector<uint8_t>;

struct SampleMember {
    std::string name;  // bare member name, at most 30 characters
    std::function<Bytes()> make;
};

std::vector<SampleMember> SampleMembers();

// The text tables read at start-up (CP949 text, CR LF lines).
Bytes InsultWords();
Bytes ExpUpTable();
Bytes GradeTable(int kind);

}  // namespace sample
