// Material cache: game phase, imbalance, default scale factors, space weight and
// the choice of specialised endgame functions, once per material configuration.
#include "eval/material.h"

#include <cstdlib>
#include <new>

#include "platform/system.h"
#include "position/position.h"

namespace {

// Does the work that depends only on piece counts once per material configuration and keeps the
// result in a hash slot. A lookup compares the slot's key and, on a miss, compute_entry overwrites
// that slot in place. It goes from specific knowledge to general: a specialised evaluation or an
// exactly keyed scaling function ends the work early, and otherwise pattern-chosen scaling
// functions, space weight, default factors and the imbalance polynomial follow. The rule-based
// function objects are shared, while the keyed ones come from each table's own registry.
const int MidgameLimit = 15581;
const int EndgameLimit = 3998;

// Both penalties are in sixteenths of a score unit, like the coefficients below: two rooks and a
// queen cost 554 + 320 = 874, which is about 54 after the final division.
const int RedundantQueenPenalty = 320;
const int RedundantRookPenalty = 554;

// Endgame bonuses by the difference in pawn counts.
const int PurePawnBonus[9] = { 0, 40, 70, 90, 100, 105, 107, 108, 109 };
const int SingleSamePieceEgBonus[9] = { 0, 20, 35, 45, 50, 53, 54, 55, 55 };

// Index order: bishop pair, pawn, knight, bishop, rook, queen.
const int LinearCoefficients[6] = { 1617, -162, -1172, -190, 105, 26 };

// clang-format off
const int QuadraticCoefficientsSameColor[6][6] = {
  {   7,   0,   0,   0,   0,   0 },
  {  39,   2,   0,   0,   0,   0 },
  {  35, 271,  -4,   0,   0,   0 },
  {   7,  25,   4,   7,   0,   0 },
  { -27,  -2,  46, 100,  56,   0 },
  {  58,  29,  83, 148,  -3, -25 }
};

// The row is our piece and the column the opponent's. Only columns up to the row's own index are
// read, so the zeros above the diagonal play no part.
const int QuadraticCoefficientsOppositeColor[6][6] = {
  {  41,   0,   0,   0,   0,   0 },
  {  37,  41,   0,   0,   0,   0 },
  {  10,  62,  41,   0,   0,   0 },
  {  57,  64,  39,  41,   0,   0 },
  {  50,  40,  23, -22,  41,   0 },
  { 106, 101,   3, 151, 171,  41 }
};
// clang-format on

// Functions reached by material rules rather than by exact key; shared read-only
// by every table and thread.
EvaluationFunction<KXK> EvaluateKXK(WHITE), EvaluateKKX(BLACK);
EvaluationFunction<KmmKm> EvaluateKmmKm(WHITE);
ScalingFunction<KBPsK> ScaleKBPsK(WHITE), ScaleKKBPs(BLACK);
ScalingFunction<KQKRPs> ScaleKQKRPs(WHITE), ScaleKRPsKQ(BLACK);
ScalingFunction<KPsK> ScaleKPsK(WHITE), ScaleKKPs(BLACK);
ScalingFunction<KPKP> ScaleKPKPw(WHITE), ScaleKPKPb(BLACK);

}  // namespace

bool is_pure_pawn_eg(const Position& pos) {
  return !(pos.pieces(KNIGHT) | pos.pieces(BISHOP) | pos.pieces(ROOK) | pos.pieces(QUEEN));
}

// Once each side is known to have exactly one piece, a nonzero count of the same class on both
// sides proves the match.
bool is_single_same_piece_eg(const Position& pos) {
  int minors[2], rooks[2], queens[2];
  for (Color c = WHITE; c <= BLACK; c++) {
    minors[c] = pos.piece_count(c, KNIGHT) + pos.piece_count(c, BISHOP);
    rooks[c] = pos.piece_count(c, ROOK);
    queens[c] = pos.piece_count(c, QUEEN);
    if (minors[c] + rooks[c] + queens[c] != 1)
      return false;
  }
  return (minors[WHITE] && minors[BLACK]) || (rooks[WHITE] && rooks[BLACK]) ||
         (queens[WHITE] && queens[BLACK]);
}

// compute_entry relies on these neutral values: its early returns leave the fields they have not
// reached as they are set here.
void MaterialInfo::clear() {
  key = 0;
  value = 0;
  factor[WHITE] = factor[BLACK] = uint8_t(SCALE_FACTOR_NORMAL);
  endgameBonus = 0;
  evaluationFunction = nullptr;
  scalingFunction[WHITE] = scalingFunction[BLACK] = nullptr;
  spaceWeight = 0;
  gamePhase = PHASE_ENDGAME;
}

// The delegated constructor sets size before it allocates, so the message can state the bytes
// wanted even though the allocation failed.
MaterialInfoTable::MaterialInfoTable(unsigned numOfEntries) : MaterialInfoTable(numOfEntries, std::nothrow) {
  if (!allocated())
    exit_after_allocation_failure(uint64_t(size) * sizeof(MaterialInfo), "bytes", "material hash table");
}

MaterialInfoTable::MaterialInfoTable(unsigned numOfEntries, const std::nothrow_t&)
    : entries(nullptr), funcs(nullptr) {
  // The index masks the key's low bits, so the size is a power of two; at least two
  // slots are needed for the never-written marker (never_looked_up_key).
  size = 2;
  // Rounds down to a power of two, so 1000 entries become 512. The test against zero stops the
  // loop when doubling wraps around; without it size itself would become 0.
  while (size * 2 != 0 && size * 2 <= numOfEntries)
    size *= 2;
  entries = new (std::nothrow) MaterialInfo[size];
  if (entries) {
    // The registry is created with a throwing new, so bad_alloc is turned into a null pointer here
    // and the caller learns of it through allocated().
    try {
      funcs = new EndgameFunctions;
    } catch (const std::bad_alloc&) {
      funcs = nullptr;
    }
  }
  if (!entries || !funcs)
    return;
  for (unsigned i = 0; i < size; i++) {
    entries[i].clear();
    // Replaces the zero key left by clear(), which a lookup with key 0 would take for a filled
    // entry.
    entries[i].key = never_looked_up_key(i);
  }
}

MaterialInfoTable::~MaterialInfoTable() {
  delete funcs;
  delete[] entries;
}

// Interpolates linearly between the two limits, rounding down: a total of 9790 gives 5792 * 128 /
// 11583 = 64. Handling both ends first keeps the result within 0 to 128.
Phase MaterialInfoTable::game_phase(const Position& pos) {
  int npm = int(pos.non_pawn_material(WHITE)) + int(pos.non_pawn_material(BLACK));
  if (npm >= MidgameLimit)
    return PHASE_MIDGAME;
  if (npm <= EndgameLimit)
    return PHASE_ENDGAME;
  return Phase(((npm - EndgameLimit) * 128) / (MidgameLimit - EndgameLimit));
}

MaterialInfo* MaterialInfoTable::get_material_info(const Position& pos) {
  return get_material_info(pos, pos.get_material_key());
}

// The key must be pos's material key and mi the slot it maps to. The slot's earlier contents are
// lost, so a pointer a caller still holds to it now describes this material.
MaterialInfo* MaterialInfoTable::compute_entry(const Position& pos, Key key, MaterialInfo* mi) {
  mi->clear();
  mi->key = key;
  mi->gamePhase = game_phase(pos);

  int d = pos.piece_count(WHITE, PAWN) - pos.piece_count(BLACK, PAWN);
  int bonus = is_pure_pawn_eg(pos)           ? PurePawnBonus[std::abs(d)]
              : is_single_same_piece_eg(pos) ? SingleSamePieceEgBonus[std::abs(d)]
                                             : 0;
  // Signed from White's side: in a pure pawn ending, four pawns against two give +70, and two
  // against four give -70. The largest bonus, 109, fits in int8_t.
  mi->endgameBonus = int8_t(d < 0 ? -bonus : bonus);

  const int npmW = pos.non_pawn_material(WHITE);
  const int npmB = pos.non_pawn_material(BLACK);

  // Endgames with an evaluation of their own: exact material first, then rules.
  if ((mi->evaluationFunction = funcs->get<EndgameEvaluationFunctionBase>(key)) != nullptr)
    return mi;

  // Must come before the minor-piece rule below, which would otherwise claim a bare king facing
  // two minors whose total reaches a rook's value.
  if (npmB == 0 && pos.piece_count(BLACK, PAWN) == 0 && npmW >= RookValueMidgame) {
    mi->evaluationFunction = &EvaluateKXK;
    return mi;
  }
  if (npmW == 0 && pos.piece_count(WHITE, PAWN) == 0 && npmB >= RookValueMidgame) {
    mi->evaluationFunction = &EvaluateKKX;
    return mi;
  }

  // At most two minor pieces each and nothing else, bare kings included.
  if (!pos.pieces(PAWN) && !pos.pieces(ROOK) && !pos.pieces(QUEEN) &&
      pos.piece_count(WHITE, KNIGHT) + pos.piece_count(WHITE, BISHOP) <= 2 &&
      pos.piece_count(BLACK, KNIGHT) + pos.piece_count(BLACK, BISHOP) <= 2) {
    mi->evaluationFunction = &EvaluateKmmKm;
    return mi;
  }

  // Exactly known scaling endgames take over the whole entry.
  if (EndgameScalingFunctionBase* sf = funcs->get<EndgameScalingFunctionBase>(key)) {
    // Stored under the side the function scales for; the other side keeps a null pointer and so
    // falls back to its normal default factor.
    mi->scalingFunction[sf->color()] = sf;
    return mi;
  }

  // Scaling functions chosen by material patterns.
  if (npmW == BishopValueMidgame && pos.piece_count(WHITE, BISHOP) == 1 && pos.piece_count(WHITE, PAWN) >= 1)
    mi->scalingFunction[WHITE] = &ScaleKBPsK;
  // Tested apart from White's case because both can hold at once, with a bishop and pawns on each
  // side.
  if (npmB == BishopValueMidgame && pos.piece_count(BLACK, BISHOP) == 1 && pos.piece_count(BLACK, PAWN) >= 1)
    mi->scalingFunction[BLACK] = &ScaleKKBPs;

  if (pos.piece_count(WHITE, PAWN) == 0 && npmW == QueenValueMidgame && pos.piece_count(WHITE, QUEEN) == 1 &&
      pos.piece_count(BLACK, ROOK) == 1 && pos.piece_count(BLACK, PAWN) >= 1)
    mi->scalingFunction[WHITE] = &ScaleKQKRPs;
  else if (pos.piece_count(BLACK, PAWN) == 0 && npmB == QueenValueMidgame &&
           pos.piece_count(BLACK, QUEEN) == 1 && pos.piece_count(WHITE, ROOK) == 1 &&
           pos.piece_count(WHITE, PAWN) >= 1)
    mi->scalingFunction[BLACK] = &ScaleKRPsKQ;

  // Bare kings have already returned above, so a side without pawns here faces at least one. With
  // one pawn each, both sides get a function, as either may turn out to be the favoured one.
  if (npmW + npmB == 0) {
    if (pos.piece_count(BLACK, PAWN) == 0)
      mi->scalingFunction[WHITE] = &ScaleKPsK;
    else if (pos.piece_count(WHITE, PAWN) == 0)
      mi->scalingFunction[BLACK] = &ScaleKKPs;
    else if (pos.piece_count(WHITE, PAWN) == 1 && pos.piece_count(BLACK, PAWN) == 1) {
      mi->scalingFunction[WHITE] = &ScaleKPKPw;
      mi->scalingFunction[BLACK] = &ScaleKPKPb;
    }
  }

  // The space term only pays while plenty of pieces are left.
  if (npmW + npmB >= 2 * QueenValueMidgame + 4 * RookValueMidgame + 2 * KnightValueMidgame) {
    int minors = pos.piece_count(WHITE, KNIGHT) + pos.piece_count(WHITE, BISHOP) +
                 pos.piece_count(BLACK, KNIGHT) + pos.piece_count(BLACK, BISHOP);
    // Grows with the square of the minor pieces on the board: all eight give 64, six give 36.
    // Below the threshold it stays 0 from clear().
    mi->spaceWeight = minors * minors;
  }

  int pieceCount[2][6];
  for (Color c = WHITE; c <= BLACK; c++) {
    // The bishop pair is treated as a piece type of its own with a count of 0 or 1, so a third
    // bishop adds nothing here. The index order must match the coefficient tables.
    pieceCount[c][0] = pos.piece_count(c, BISHOP) > 1 ? 1 : 0;
    pieceCount[c][1] = pos.piece_count(c, PAWN);
    pieceCount[c][2] = pos.piece_count(c, KNIGHT);
    pieceCount[c][3] = pos.piece_count(c, BISHOP);
    pieceCount[c][4] = pos.piece_count(c, ROOK);
    pieceCount[c][5] = pos.piece_count(c, QUEEN);
  }

  int v = 0;
  for (Color c = WHITE; c <= BLACK; c++) {
    const Color them = opposite_color(c);
    const int sign = c == WHITE ? 1 : -1;
    const int npmUs = pos.non_pawn_material(c);
    const int npmThem = pos.non_pawn_material(them);

    // Without pawns a side ahead by no more than a bishop rarely wins.
    if (pos.piece_count(c, PAWN) == 0 && npmUs - npmThem <= BishopValueMidgame) {
      // These are only defaults, used when no scaling function is set or it has no opinion. Equal
      // material or less than a rook scales this side's endgame advantage to zero.
      if (npmUs == npmThem || npmUs < RookValueMidgame)
        mi->factor[c] = uint8_t(SCALE_FACTOR_ZERO);
      else {
        // The more bishops, the less the advantage is reduced; three or more keep the normal
        // factor.
        switch (pos.piece_count(c, BISHOP)) {
          case 0: mi->factor[c] = 6; break;
          case 1: mi->factor[c] = 12; break;
          case 2: mi->factor[c] = 32; break;
          default: break;
        }
      }
    }

    // Major pieces overlap in what they do.
    if (pieceCount[c][4] >= 1)
      v -= sign * ((pieceCount[c][4] - 1) * RedundantRookPenalty + pieceCount[c][5] * RedundantQueenPenalty);

    // Second-degree polynomial of the piece counts.
    int matValue = 0;
    for (int pt1 = 0; pt1 < 6; pt1++) {
      int pc = pieceCount[c][pt1];
      if (!pc)
        continue;
      int vv = LinearCoefficients[pt1];
      // Stopping at pt1 counts each pair of our own types once. Two knights with five pawns on
      // each side, no bishop pairs and no enemy knights give -1172 + 5 * 271 - 2 * 4 + 5 * 62 =
      // 485 per knight, 970 together.
      for (int pt2 = 0; pt2 <= pt1; pt2++)
        vv += pieceCount[c][pt2] * QuadraticCoefficientsSameColor[pt1][pt2] +
              pieceCount[them][pt2] * QuadraticCoefficientsOppositeColor[pt1][pt2];
      matValue += pc * vv;
    }
    v += sign * matValue;
  }
  // Removes the coefficients' scale of sixteen. Division truncates toward zero, so swapping the
  // colours exactly negates the value: 970 becomes 60 and -970 becomes -60.
  mi->value = int16_t(v / 16);
  return mi;
}
