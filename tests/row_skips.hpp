// Rows of a case's table that skip on their own: where a platform cannot
// show one row's behaviour, the other rows still run and assert. Each row
// skipped is reported with its reason as it is skipped, and the case skips
// once every row has.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class RowSkips {
public:
    // Row ROW cannot run here, for the reason WHY; the caller goes on to
    // the next row.
    void skip(const std::string &row, const std::string &why) {
        (void)std::printf("[ SKIPPED  ] row \"%s\": %s\n", row.c_str(), why.c_str());
        (void)std::fflush(stdout);
        reasons_ += (reasons_.empty() ? "" : "; ") + row + ": " + why;
        ++skipped_;
    }

    // Whether all ROWS rows of the table were skipped; then the case
    // skips, giving reasons().
    bool all(std::size_t rows) const { return skipped_ == rows; }

    const std::string &reasons() const { return reasons_; }

private:
    std::size_t skipped_ = 0;
    std::string reasons_;
};
