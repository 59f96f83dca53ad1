// Spacing zones: gap zones between facing slots, corners and margins around the slots' union.
#include "model/spacing_zone.h"

#include <ostream>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using Gap = SpacingZone::Gap;
using Margin = SpacingZone::Margin;
using Corner = SpacingZone::Corner;

constexpr Gap columns{true};
constexpr Gap rows{false};

std::vector<SpacingZone> gapZones(const std::vector<SpacingZone>& zones) {
    std::vector<SpacingZone> gaps;
    for (const SpacingZone& zone : zones) {
        if (std::holds_alternative<Gap>(zone.kind)) {
            gaps.push_back(zone);
        }
    }
    return gaps;
}

TEST(SpacingZone, NoSlotsNoZones) {
    EXPECT_TRUE(SpacingZone::zones({}, {0, 0, 200, 200}).empty());
}

// Complete results: gap zones first, then corners TL, TR, BL, BR, then margins L, R, T, B.
struct FullCase {
    const char* name;
    std::vector<Rect> slots;
    Rect area;
    std::vector<SpacingZone> zones;
    friend void PrintTo(const FullCase& c, std::ostream* out) { *out << c.name; }
};

class SpacingZoneFull : public testing::TestWithParam<FullCase> {};

TEST_P(SpacingZoneFull, AllZonesInOrder) {
    EXPECT_EQ(SpacingZone::zones(GetParam().slots, GetParam().area), GetParam().zones);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, SpacingZoneFull,
    testing::Values(
        // Room on every side: margins lie just outside the slot, corners clamp to the area.
        FullCase{"SingleSlot",
                 {{10, 10, 100, 100}},
                 {0, 0, 200, 200},
                 {
                     {{0, 0, 56, 56}, Corner{{1, 1}, {10, 10}}},
                     {{94, 0, 56, 56}, Corner{{-1, 1}, {110, 10}}},
                     {{0, 94, 56, 56}, Corner{{1, -1}, {10, 110}}},
                     {{94, 94, 56, 56}, Corner{{-1, -1}, {110, 110}}},
                     {{0, 10, 40, 100}, Margin{{1, 0}}},
                     {{110, 10, 40, 100}, Margin{{-1, 0}}},
                     {{10, 0, 100, 40}, Margin{{0, 1}}},
                     {{10, 110, 100, 40}, Margin{{0, -1}}},
                 }},
        // No room at all: margins move inside the card, corners sit in the area's corners.
        FullCase{"CardFillsTheArea",
                 {{0, 0, 200, 200}},
                 {0, 0, 200, 200},
                 {
                     {{0, 0, 56, 56}, Corner{{1, 1}, {0, 0}}},
                     {{144, 0, 56, 56}, Corner{{-1, 1}, {200, 0}}},
                     {{0, 144, 56, 56}, Corner{{1, -1}, {0, 200}}},
                     {{144, 144, 56, 56}, Corner{{-1, -1}, {200, 200}}},
                     {{0, 0, 40, 200}, Margin{{1, 0}}},
                     {{160, 0, 40, 200}, Margin{{-1, 0}}},
                     {{0, 0, 200, 40}, Margin{{0, 1}}},
                     {{0, 160, 200, 40}, Margin{{0, -1}}},
                 }},
        // Corners and margins follow the union of both slots; 20 points of room on each side.
        FullCase{"TwoSlotsUnion",
                 {{20, 20, 100, 160}, {128, 20, 100, 160}},
                 {0, 0, 248, 200},
                 {
                     {{104, 20, 40, 160}, columns},
                     {{0, 0, 56, 56}, Corner{{1, 1}, {20, 20}}},
                     {{192, 0, 56, 56}, Corner{{-1, 1}, {228, 20}}},
                     {{0, 144, 56, 56}, Corner{{1, -1}, {20, 180}}},
                     {{192, 144, 56, 56}, Corner{{-1, -1}, {228, 180}}},
                     {{0, 20, 40, 160}, Margin{{1, 0}}},
                     {{208, 20, 40, 160}, Margin{{-1, 0}}},
                     {{20, 0, 208, 40}, Margin{{0, 1}}},
                     {{20, 160, 208, 40}, Margin{{0, -1}}},
                 }}));

// Gap zones only, in the order found.
struct GapCase {
    const char* name;
    std::vector<Rect> slots;
    std::vector<SpacingZone> gaps;
    friend void PrintTo(const GapCase& c, std::ostream* out) { *out << c.name; }
};

class SpacingZoneGaps : public testing::TestWithParam<GapCase> {};

TEST_P(SpacingZoneGaps, GapZones) {
    EXPECT_EQ(gapZones(SpacingZone::zones(GetParam().slots, {0, 0, 1000, 1000})), GetParam().gaps);
}

INSTANTIATE_TEST_SUITE_P(
    Neighbours, SpacingZoneGaps,
    testing::Values(
        // A gap of 40 or less gets a 40-wide zone centred on it; a wider one is the gap itself.
        GapCase{
            "SideBySide8", {{0, 0, 100, 100}, {108, 0, 100, 100}}, {{{84, 0, 40, 100}, columns}}},
        GapCase{
            "SideBySide40", {{0, 0, 100, 100}, {140, 0, 100, 100}}, {{{100, 0, 40, 100}, columns}}},
        GapCase{
            "SideBySide60", {{0, 0, 100, 100}, {160, 0, 100, 100}}, {{{100, 0, 60, 100}, columns}}},
        GapCase{"Stacked8", {{0, 0, 100, 100}, {0, 108, 100, 100}}, {{{0, 84, 100, 40}, rows}}},
        GapCase{"Stacked60", {{0, 0, 100, 100}, {0, 160, 100, 100}}, {{{0, 100, 100, 60}, rows}}},
        GapCase{"ListOrderDoesNotMatter",
                {{108, 0, 100, 100}, {0, 0, 100, 100}},
                {{{84, 0, 40, 100}, columns}}},
        // Touching and slightly overlapping slots are still neighbours.
        GapCase{"Touching", {{0, 0, 100, 100}, {100, 0, 100, 100}}, {{{80, 0, 40, 100}, columns}}},
        GapCase{"OverlapHalfPoint",
                {{0, 0, 100, 100}, {99.5, 0, 100, 100}},
                {{{79.75, 0, 40, 100}, columns}}},
        GapCase{"OverlapHalfPointRows",
                {{0, 0, 100, 100}, {0, 99.5, 100, 100}},
                {{{0, 79.75, 100, 40}, rows}}},
        GapCase{"OverlapBeyondTolerance", {{0, 0, 100, 100}, {99.25, 0, 100, 100}}, {}},
        // The zone spans only the stretch along which the two slots face each other.
        GapCase{
            "PartlyFacing", {{0, 0, 100, 100}, {108, 50, 100, 100}}, {{{84, 50, 40, 50}, columns}}},
        GapCase{"DiagonalOnly", {{0, 0, 100, 100}, {108, 100, 100, 100}}, {}},
        // The outer pair of a row has the middle slot in its gap.
        GapCase{"ThreeInARow",
                {{0, 0, 100, 100}, {108, 0, 100, 100}, {216, 0, 100, 100}},
                {{{84, 0, 40, 100}, columns}, {{192, 0, 40, 100}, columns}}},
        // A columns card whose middle column collapsed to zero width (split (1, 0), gap 8):
        // the empty middle slot still stands between the outer two, which get no zone.
        GapCase{"CollapsedMiddleColumn",
                {{0, 0, 100, 100}, {108, 0, 0, 100}, {116, 0, 100, 100}},
                {{{84, 0, 40, 100}, columns}, {{92, 0, 40, 100}, columns}}},
        GapCase{"CollapsedMiddleRow",
                {{0, 0, 100, 100}, {0, 108, 100, 0}, {0, 116, 100, 100}},
                {{{0, 84, 100, 40}, rows}, {{0, 92, 100, 40}, rows}}},
        // An empty slot that only touches the space between two slots from outside leaves
        // their zone alone.
        GapCase{"EmptySlotBesideTheGap",
                {{0, 0, 100, 100}, {108, 0, 100, 100}, {100, 100, 8, 0}},
                {{{84, 0, 40, 100}, columns}}},
        // A tall slot beside two stacked ones faces each of them.
        GapCase{"OneAndTwo",
                {{0, 0, 100, 208}, {108, 0, 100, 100}, {108, 108, 100, 100}},
                {{{84, 0, 40, 100}, columns},
                 {{84, 108, 40, 100}, columns},
                 {{108, 84, 100, 40}, rows}}},
        // Two zones per middle line, one per row or column.
        GapCase{"TwoByTwoGrid",
                {{0, 0, 100, 100}, {108, 0, 100, 100}, {0, 108, 100, 100}, {108, 108, 100, 100}},
                {{{84, 0, 40, 100}, columns},
                 {{0, 84, 100, 40}, rows},
                 {{108, 84, 100, 40}, rows},
                 {{84, 108, 40, 100}, columns}}}));

} // namespace
} // namespace vesk
