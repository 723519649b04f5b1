// Printing with join and zone joiners on the screen (text/print_zones.h).
#pragma once

#include <string_view>

#include "screen/console.h"
#include "text/print_zones.h"

namespace px {

// Printing to the screen at its cursor, in its current colour.
class ScreenOut : public TextOut {
public:
    explicit ScreenOut(Console& screen) : screen_(screen) {}
    int column() const override;

protected:
    int width() const override { return Console::cols; }
    void emit(std::string_view cp437) override;
    void emit_end_line() override;

private:
    Console& screen_;
};

}  // namespace px
