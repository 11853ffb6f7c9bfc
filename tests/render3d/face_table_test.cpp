/*
 * Drives every face handler in face_type_table over a hand-built word stream and checks what it
 * consumes and what it adds to the draw list. Each case fills the view vertices with set_vertices,
 * passes the face's words and then a sentinel LINE face, and compares the handler's returned
 * pointer, record count, sort key, record size and record fields with the matching ROWS entry. A
 * second test checks the exported face_type_info and face_type_names against the same ROWS. A
 * third test checks that textured single-sided inserts tag the vertices they draw. The fixture's
 * colour counter value of 77 is what the 'y' rows expect in their records.
 */
#include <cstring>
#include <string>

#include "render3d/draw_fixture.h"

using namespace draw_test;

namespace {

// Runs the base DrawTest setup first, then makes page current, then stores 77 in colour_counter,
// which the 'y' rows read back from the record tail.
class FaceTableTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        page.use();
        colour_counter.store(77);
    }
    Page page;
};

// One row per face code, written from the face-type list: words after the
// type, vertex words, draw kind (-1 none), sides (S single, D double,
// X none, R room) and what the record's last fields hold: c colour word,
// l colour lit by the mean shade, y colour counter, t texel offset only,
// a texel offset and the attribute word, z texel offset and attribute 0,
// - nothing.
struct Row {
    // code must equal the row's index in ROWS; the first test asserts this for every row.
    int code;
    const char* name;
    // words counts the words after the type word, the first n of which are vertex numbers; kind is
    // compared with the record's first word.
    int words, n, kind;
    char sides, fields;
};

// Must hold exactly FACE_TYPE_COUNT rows in code order. Rows from 68 upward have empty names, and
// the second test expects exactly that.
const Row ROWS[] = {
    {0, "NULL", 0, 0, -1, 'X', '-'},          {1, "LINE", 3, 2, 1, 'X', 'c'},
    {2, "FLAT3", 4, 3, 2, 'S', 'c'},          {3, "FLAT4", 5, 4, 2, 'S', 'c'},
    {4, "GOURAUD3", 4, 3, 3, 'S', 'c'},       {5, "GOURAUD4", 5, 4, 3, 'S', 'c'},
    {6, "TMAP3", 5, 3, 4, 'S', 't'},          {7, "TMAP4", 6, 4, 4, 'S', 't'},
    {8, "GTMAP3", 5, 3, 5, 'S', 'a'},         {9, "GTMAP4", 6, 4, 5, 'S', 'a'},
    {10, "FLATLIT3", 4, 3, 2, 'S', 'l'},      {11, "FLATLIT4", 5, 4, 2, 'S', 'l'},
    {12, "TRANS3", 4, 3, 6, 'S', 'c'},        {13, "TRANS4", 5, 4, 6, 'S', 'c'},
    {14, "WTMAP3", 5, 3, 7, 'S', 't'},        {15, "WTMAP4", 6, 4, 7, 'S', 't'},
    {16, "WGTMAP3", 5, 3, 8, 'S', 'a'},       {17, "WGTMAP4", 6, 4, 8, 'S', 'a'},
    {18, "DS_FLAT3", 4, 3, 2, 'D', 'c'},      {19, "DS_FLAT4", 5, 4, 2, 'D', 'c'},
    {20, "DS_GOURAUD3", 4, 3, 3, 'D', 'c'},   {21, "DS_GOURAUD4", 5, 4, 3, 'D', 'c'},
    {22, "DS_TMAP3", 4, 3, 4, 'D', 't'},      {23, "DS_TMAP4", 5, 4, 4, 'D', 't'},
    {24, "DS_GTMAP3", 4, 3, 5, 'D', 'z'},     {25, "DS_GTMAP4", 5, 4, 5, 'D', 'z'},
    {26, "DS_FLATLIT3", 4, 3, 2, 'D', 'l'},   {27, "DS_FLATLIT4", 5, 4, 2, 'D', 'l'},
    {28, "DS_TRANS3", 4, 3, 6, 'D', 'c'},     {29, "DS_TRANS4", 5, 4, 6, 'D', 'c'},
    {30, "DS_WTMAP3", 4, 3, 7, 'D', 't'},     {31, "DS_WTMAP4", 5, 4, 7, 'D', 't'},
    {32, "DS_WGTMAP3", 4, 3, 8, 'D', 'z'},    {33, "DS_WGTMAP4", 5, 4, 8, 'D', 'z'},
    {34, "ROOMFLAT3", 4, 3, 2, 'R', 'l'},     {35, "ROOMFLAT4", 5, 4, 2, 'R', 'l'},
    {36, "ROOMTMAP3", 4, 3, 5, 'R', 'z'},     {37, "ROOMTMAP4", 5, 4, 5, 'R', 'z'},
    {38, "TRANS8", 9, 8, 6, 'S', 'c'},        {39, "SPRITE", 2, 1, 10, 'X', '-'},
    {40, "G_TR3", 4, 3, 3, 'S', 'c'},         {41, "G_TR4", 5, 4, 3, 'S', 'c'},
    {42, "TM_TR3", 5, 3, 5, 'S', 'a'},        {43, "TM_TR4", 6, 4, 5, 'S', 'a'},
    {44, "WTM_TR3", 5, 3, 8, 'S', 'a'},       {45, "WTM_TR4", 6, 4, 8, 'S', 'a'},
    {46, "ENV3", 4, 3, 3, 'S', 'c'},          {47, "ENV4", 5, 4, 3, 'S', 'c'},
    {48, "TM_ENV3", 5, 3, 5, 'S', 'a'},       {49, "TM_ENV4", 6, 4, 5, 'S', 'a'},
    {50, "TR_ENV3", 4, 3, 3, 'S', 'c'},       {51, "TR_ENV4", 5, 4, 3, 'S', 'c'},
    {52, "TM_TR_ENV3", 5, 3, 5, 'S', 'a'},    {53, "TM_TR_ENV4", 6, 4, 5, 'S', 'a'},
    {54, "DS_G_TR3", 4, 3, 3, 'D', 'c'},      {55, "DS_G_TR4", 5, 4, 3, 'D', 'c'},
    {56, "DS_TM_TR3", 4, 3, 5, 'D', 'z'},     {57, "DS_TM_TR4", 5, 4, 5, 'D', 'z'},
    {58, "DS_WTM_TR3", 4, 3, 8, 'D', 'z'},    {59, "DS_WTM_TR4", 5, 4, 8, 'D', 'z'},
    {60, "DS_ENV3", 4, 3, 3, 'D', 'c'},       {61, "DS_ENV4", 5, 4, 3, 'D', 'c'},
    {62, "DS_TM_ENV3", 4, 3, 5, 'D', 'z'},    {63, "DS_TM_ENV4", 5, 4, 5, 'D', 'z'},
    {64, "DS_TR_ENV3", 4, 3, 3, 'D', 'c'},    {65, "DS_TR_ENV4", 5, 4, 3, 'D', 'c'},
    {66, "DS_TM_TR_ENV3", 4, 3, 5, 'D', 'z'}, {67, "DS_TM_TR_ENV4", 5, 4, 5, 'D', 'z'},
    {68, "", 5, 3, 8, 'S', 'a'},              {69, "", 6, 4, 8, 'S', 'a'},
    {70, "", 5, 3, 8, 'S', 'a'},              {71, "", 6, 4, 8, 'S', 'a'},
    {72, "", 4, 3, 8, 'D', 'z'},              {73, "", 5, 4, 8, 'D', 'z'},
    {74, "", 4, 3, 8, 'D', 'z'},              {75, "", 5, 4, 8, 'D', 'z'},
    {76, "", 4, 3, 3, 'S', 'y'},              {77, "", 5, 4, 3, 'S', 'y'},
    {78, "", 4, 3, 3, 'D', 'y'},              {79, "", 5, 4, 3, 'D', 'c'},
};

// Record bytes as the layouts list them, for n = 3, 4 (and 8 for kind 6).
int record_bytes(int kind, int n) {
    // Only kept faces reach this, so the -1 default is never compared. A record holds the kind
    // word, the count word, one group per vertex and a tail, two bytes per word.
    switch (kind) {
    case 1: return 12;
    // Flat record: 4 bytes of kind and count, 4 bytes per vertex (sx, sy) and a 2-byte colour, so
    // 4 + 3*4 + 2 = 18 and 4 + 4*4 + 2 = 22.
    case 2: return n == 3 ? 18 : 22;
    // Gouraud vertices add a shade word, so 6 bytes each: 4 + 18 + 2 = 24 and 4 + 24 + 2 = 30.
    case 3: return n == 3 ? 24 : 30;
    // Eight bytes per vertex (sx, sy, u, v) plus a 4-byte texel offset tail: 4 + 24 + 4 = 32.
    case 4: case 7: return n == 3 ? 32 : 40;
    // Ten bytes per vertex (sx, sy, shade, u, v) plus a 6-byte tail of texel offset and attribute:
    // 4 + 30 + 6 = 40.
    case 5: case 8: return n == 3 ? 40 : 50;
    // The eight-vertex TRANS8 record: 4 + 8*4 + 2 = 38.
    case 6: return n == 3 ? 18 : n == 4 ? 22 : 38;
    default: return -1;
    }
}

// Clockwise screen polygons (y down) and their depths.
void set_vertices(int n) {
    // All eight view vertices are written for any n. Smaller polygons repeat through i % 3 or i %
    // 4, and the shades 4000 + 100 * i let each vertex be told apart in the record.
    static const int tri[3][2] = {{10, 10}, {60, 10}, {10, 60}};
    static const int quad[4][2] = {{10, 10}, {60, 12}, {58, 62}, {12, 60}};
    static const int oct[8][2] = {{30, 5}, {50, 10}, {60, 30}, {50, 50}, {30, 55}, {10, 50}, {5, 30}, {10, 10}};
    for (int i = 0; i < 8; i++) {
        VIEW_VERTEX& v = view_vertices[i];
        // Any n other than 3 or 8 uses the quad, so the LINE face (n = 2) gets the quad's first
        // two points and the SPRITE face gets its first.
        const int* p = n == 3 ? tri[i % 3] : n == 8 ? oct[i] : quad[i % 4];
        v.sx = sint16(p[0]);
        v.sy = sint16(p[1]);
        v.flags = 0;
        v.shade = sint16(4000 + 100 * i);
        // The depths make the mean and the maximum differ: n = 3 gives 602 / 3 = 200 and a maximum
        // of 302, while n = 4 gives 1001 / 4 = 250 and a maximum of 401.
        static const int z3[3] = {100, 200, 302}, z2[2] = {100, 301}, z4[4] = {100, 200, 300, 401};
        // TRANS8 depths are 800, 1600, ..., 6400, and 100 + 200 + ... + 800 = 3600 after each is
        // shifted right by 3.
        v.z = n == 3 ? z3[i % 3] : n == 2 ? z2[i % 2] : n == 8 ? 800 * (i + 1) : z4[i % 4];
    }
}

// Returns the key the handler should give the record: the truncated mean depth, or the largest
// depth when farthest_key is set. For n = 2, (100 + 301) / 2 = 200.
sint64 expected_key(int n, bool farthest) {
    switch (n) {
    case 2: return farthest ? 301 : 200;
    case 3: return farthest ? 302 : 200;
    case 4: return farthest ? 401 : 250;
    default: return 3600;  // TRANS8: the sum of z >> 3, whatever the flag
    }
}

}  // namespace

// Runs each row four times, forwards and backwards, with farthest_key off and on.
TEST_F(FaceTableTest, EveryCodeConsumesItsWordsAndMakesItsRecord) {
    ASSERT_EQ(sizeof ROWS / sizeof ROWS[0], size_t(FACE_TYPE_COUNT));
    for (const Row& row : ROWS) {
        for (int farthest = 0; farthest < 2; farthest++)
            for (int backwards = 0; backwards < 2; backwards++) {
                SCOPED_TRACE(std::string("code ") + std::to_string(row.code) + (backwards ? " backwards" : "") +
                             (farthest ? " farthest" : ""));
                ASSERT_EQ(row.code, &row - ROWS);
                // Resetting the draw list per case keeps entry_count down to this face's record
                // and the sentinel's.
                init_draw_list();
                set_vertices(row.n);
                farthest_key = farthest;
                // The face's words, then a sentinel LINE face.
                std::vector<sint16> words;
                int vertex_words = row.n;
                // Backwards lists the vertex numbers in reverse order, which reverses the
                // clockwise polygon; single-sided faces given that order must not be kept.
                for (int i = 0; i < vertex_words; i++) words.push_back(sint16(backwards ? vertex_words - 1 - i : i));
                bool textured = row.fields == 't' || row.fields == 'a' || row.fields == 'z';
                // Fills the remaining words. A textured face gets COORD_MAP right after its vertex
                // words and 0x43 for any later word (the attribute in 'a' rows), and other faces
                // get 200 as the colour. 'z' rows have one word fewer, so no attribute word is
                // read.
                while (int(words.size()) < row.words)
                    words.push_back(textured && int(words.size()) == vertex_words ? sint16(COORD_MAP)
                                    : textured ? sint16(0x43) : sint16(200));
                // NULL takes no words, so its handler must return the pointer it was given.
                if (row.code == 0) words.clear();
                size_t sentinel = words.size();
                // Sentinel: type word FT_LINE, vertex numbers 0 and 1, and colour 99, which
                // line[5] must carry.
                words.insert(words.end(), {FT_LINE, 0, 1, 99});

                // Handlers take a pointer past the type word and return a pointer to the next
                // face's type word; 142 and 143 check that exactly row.words words were consumed.
                const sint16* next = face_type_table[row.code](words.data());
                ASSERT_EQ(next - words.data(), row.words);
                ASSERT_EQ(*next, FT_LINE);
                face_type_table[*next](next + 1);
                ASSERT_EQ(next + 1 + 3 - words.data(), sint64(sentinel + 4));

                bool room = row.sides == 'R' || row.code == FT_SPRITE;  // no room data supplied
                // A face is kept only if it has a draw kind, needs no room data, and is not a
                // single-sided face whose vertex order was reversed. Double-sided and side-less
                // faces are kept both ways.
                bool kept = row.kind >= 0 && !room && (!backwards || row.sides != 'S');
                // The sentinel's record always comes last.
                ASSERT_EQ(draw_state.entry_count, kept ? 2 : 1);
                const sint16* line = draw_list_record(draw_state.entry_count - 1);
                EXPECT_EQ(line[0], DRAW_LINE);
                // A line record is kind, x0, y0, x1, y1, colour, so word 5 is the sentinel's
                // colour.
                EXPECT_EQ(line[5], 99);
                if (!kept) continue;

                const sint16* r = draw_list_record(0);
                EXPECT_EQ(r[0], row.kind);
                EXPECT_EQ(draw_state.entries[0].key, expected_key(row.n, farthest));
                EXPECT_EQ(draw_state.entries[0].words * 2, record_bytes(row.kind, row.n));
                if (row.kind == DRAW_LINE) {
                    // A line keeps its words' order.
                    int a = backwards ? 1 : 0;
                    EXPECT_EQ(r[1], view_vertices[a].sx);
                    EXPECT_EQ(r[4], view_vertices[1 - a].sy);
                    EXPECT_EQ(r[5], 200);
                    continue;
                }
                // Polygon records hold the kind, the vertex count, then one group of stride words
                // per vertex.
                EXPECT_EQ(r[1], row.n);
                bool shaded = row.kind == 3 || row.kind == 5 || row.kind == 8;
                // Groups are sx, sy, then shade for kinds 3, 5 and 8, then u, v when textured; for
                // GTMAP3 that is 2 + 1 + 2 = 5 words.
                int stride = 2 + shaded + (textured ? 2 : 0);
                // Double-sided faces seen from behind are written reversed,
                // which here gives the vertices 0, 1, 2, ... again.
                for (int k = 0; k < row.n; k++) {
                    const sint16* v = r + 2 + k * stride;
                    EXPECT_EQ(v[0], view_vertices[k].sx) << k;
                    EXPECT_EQ(v[1], view_vertices[k].sy) << k;
                    if (shaded) {
                        EXPECT_EQ(v[2], view_vertices[k].shade) << k;
                    }
                    if (textured) {
                        // Case 0 and a plain quad: (1,1), (U,1), then (1,V) or (U,V), (1,V),
                        // by the vertex's place in the face; a reversed
                        // vertex keeps its own corner.
                        static const int tri_u[3] = {1, 4095, 1}, tri_v[3] = {1, 1, 4095};
                        static const int quad_u[4] = {1, 4095, 4095, 1}, quad_v[4] = {1, 1, 4095, 4095};
                        // place is the position the vertex had in the face's words, so a reversed
                        // face reads its corner from the far end of the tables.
                        int place = backwards ? row.n - 1 - k : k;
                        EXPECT_EQ(uint16(v[2 + shaded]), row.n == 3 ? tri_u[place] : quad_u[place]) << k;
                        EXPECT_EQ(uint16(v[3 + shaded]), row.n == 3 ? tri_v[place] : quad_v[place]) << k;
                    }
                }
                // The tail starts right after the last vertex group; its contents are selected by
                // the row's fields letter.
                const sint16* tail = r + 2 + row.n * stride;
                switch (row.fields) {
                case 'c': EXPECT_EQ(tail[0], 200); break;
                // Only the low byte is compared with shade_of(200, 16).
                case 'l': EXPECT_EQ(uint8(tail[0]), shade_of(200, 16)); break;
                case 'y': EXPECT_EQ(tail[0], 77); break;
                case 't': EXPECT_EQ(get_texel_offset(tail), COORD_OFFSET); break;
                case 'a':
                    EXPECT_EQ(get_texel_offset(tail), COORD_OFFSET);
                    // The attribute is the 0x43 fill word; 'z' rows supply no attribute word and
                    // must write 0.
                    EXPECT_EQ(tail[2], 0x43);
                    break;
                case 'z':
                    EXPECT_EQ(get_texel_offset(tail), COORD_OFFSET);
                    EXPECT_EQ(tail[2], 0);
                    break;
                }
            }
    }
}

// Checks the exported per-code table against ROWS. Names are also looked up in face_type_names,
// but only for codes below FACE_TYPE_NAMED.
TEST_F(FaceTableTest, ExportedTableAgreesWithTheHandlers) {
    for (const Row& row : ROWS) {
        SCOPED_TRACE(row.code);
        const FACE_TYPE_INFO& info = face_type_info[row.code];
        EXPECT_STREQ(info.name, row.name);
        if (row.code < FACE_TYPE_NAMED) {
            EXPECT_STREQ(face_type_names[row.code], row.name);
        }
        EXPECT_EQ(info.words, row.words);
        EXPECT_EQ(info.vertices, row.n);
        EXPECT_EQ(info.kind, row.kind);
        // The letter X, and any other letter, maps to FACE_SIDES_NONE.
        int sides = row.sides == 'S' ? FACE_SIDES_SINGLE : row.sides == 'D' ? FACE_SIDES_DOUBLE
                  : row.sides == 'R' ? FACE_SIDES_ROOM : FACE_SIDES_NONE;
        EXPECT_EQ(info.sides, sides);
    }
}

TEST_F(FaceTableTest, SingleSidedTexturedFacesTagTheirVertices) {
    vertex_numbers = 1;
    set_vertices(3);
    // After eight tags are started, the forward GTMAP3 on vertices 0 to 2 must mark them, while
    // the DS_GTMAP3 on 3 to 5 and the GOURAUD3 on 6 and 7 must leave theirs unmarked.
    start_vertex_tags(8);
    const sint16 gtmap[] = {0, 1, 2, COORD_MAP, 0};
    const sint16 ds_gtmap[] = {3, 4, 5, COORD_MAP};
    const sint16 flat[] = {6, 7, 6, 1};
    insert_gtmap3(gtmap);
    insert_ds_gtmap3(ds_gtmap);
    insert_gouraud3(flat);
    for (int i = 0; i < 8; i++) EXPECT_EQ(vertex_tags[i].used, i < 3 ? 1 : 0) << i;
    // A dropped face tags nothing.
    start_vertex_tags(8);
    // The same triangle in reverse order, which a single-sided face drops, as the first test
    // shows.
    const sint16 back[] = {2, 1, 0, COORD_MAP, 0};
    insert_gtmap3(back);
    for (int i = 0; i < 8; i++) EXPECT_EQ(vertex_tags[i].used, 0);
}
