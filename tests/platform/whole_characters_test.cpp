// The console's UTF-8 in whole characters: however the blocks cut the text, every piece ends
// where a character does, and the pieces together are the text, byte for byte.
#include "app/usage_text.h"
#include "platform/whole_characters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::size_t room = 16;

bool ends_whole(const std::string& piece) {
    return services::whole_characters(reinterpret_cast<const unsigned char*>(piece.data()),
                                      piece.size()) == piece.size();
}

// Hands the text on in blocks of block_size bytes, each written out as write_all does: piece
// after piece until the block is taken.
std::vector<std::string> pieces_of(const std::string& text, std::size_t block_size) {
    std::vector<std::string> pieces;
    services::HeldBytes held{};
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t block = 0; block < text.size(); block += block_size) {
        const std::size_t end = std::min(text.size(), block + block_size);
        for (std::size_t at = block; at < end;) {
            unsigned char piece[room];
            const services::Piece made =
                services::next_piece(held, bytes + at, end - at, piece, room);
            EXPECT_GT(made.taken, 0u) << "a piece took nothing";
            if (made.taken == 0)
                return pieces;
            at += made.taken;
            pieces.emplace_back(reinterpret_cast<const char*>(piece), made.size);
        }
    }
    return pieces;
}

// Block sizes from one byte on, past the piece's room, so that every cut falls once inside a
// character of each length the screen has, at the start, middle and end of a piece.
TEST(WholeCharacters, EveryPieceEndsWithACharacterWhereverTheBlocksEnd) {
    const std::string text = std::string(usage::utf8) + "\xF0\x9F\x93\x9F\xC3\xA9!";
    for (std::size_t block_size = 1; block_size <= 3 * room; ++block_size) {
        SCOPED_TRACE(testing::Message() << "blocks of " << block_size << " bytes");
        std::string joined;
        for (const std::string& piece : pieces_of(text, block_size)) {
            EXPECT_TRUE(ends_whole(piece)) << "a piece ends inside a character: " << piece;
            joined += piece;
        }
        EXPECT_EQ(joined, text);
    }
}

TEST(WholeCharacters, CutsBeforeACharacterTheBytesEndInside) {
    const struct {
        const char* bytes;
        std::size_t whole;
    } cases[] = {{"ab", 2},           {"a\xE3", 1}, {"a\xE3\x81", 1}, {"a\xE3\x81\x82", 4},
                 {"\xF0\x9F\x93", 0}, {"\xC3", 0},  {"\x81\x82", 2},  {"a\x81\x82\x83\x84", 5}};
    for (const auto& c : cases) {
        const std::string bytes = c.bytes;
        EXPECT_EQ(services::whole_characters(reinterpret_cast<const unsigned char*>(bytes.data()),
                                             bytes.size()),
                  c.whole)
            << testing::PrintToString(bytes);
    }
}

} // namespace
