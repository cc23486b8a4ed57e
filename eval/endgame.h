// Endgame knowledge: the class family of the specialised evaluation and scaling
// functions and the registry that finds them by material key.
#ifndef VARNIC_EVAL_ENDGAME_H
#define VARNIC_EVAL_ENDGAME_H

#include <map>
#include <string>
#include <utility>

#include "core/types.h"

class Position;

// Values are fixed: 0..9 replace the evaluation, 10..19 scale it.
enum EndgameType {
  // Evaluation functions
  KXK = 0,
  KBNK = 1,
  KPK = 2,
  KRKP = 3,
  KRKB = 4,
  KRKN = 5,
  KQKR = 6,
  KBBKN = 7,
  KNNK = 8,
  KmmKm = 9,
  // Scaling functions
  KBPsK = 10,
  KQKRPs = 11,
  KRPKR = 12,
  KRPPKRP = 13,
  KPsK = 14,
  KBPKB = 15,
  KBPPKB = 16,
  KBPKN = 17,
  KNPK = 18,
  KPKP = 19
};

// T is Value for functions that replace the evaluation and ScaleFactor for
// functions that only scale its endgame half.
template <typename T>
class EndgameFunctionBase {
public:
  typedef EndgameFunctionBase Base;

  explicit EndgameFunctionBase(Color c) : strongerSide(c), weakerSide(opposite_color(c)) {}
  virtual ~EndgameFunctionBase() {}
  virtual T apply(const Position& pos) const = 0;
  Color color() const { return strongerSide; }

protected:
  Color strongerSide, weakerSide;
};

typedef EndgameFunctionBase<Value> EndgameEvaluationFunctionBase;
typedef EndgameFunctionBase<ScaleFactor> EndgameScalingFunctionBase;

// Result from the side to move's point of view.
template <EndgameType E>
class EvaluationFunction : public EndgameEvaluationFunctionBase {
public:
  explicit EvaluationFunction(Color c) : EndgameEvaluationFunctionBase(c) {}
  Value apply(const Position& pos) const override;
};

// Scale factor for strongerSide; SCALE_FACTOR_NONE means "no opinion".
template <EndgameType E>
class ScalingFunction : public EndgameScalingFunctionBase {
public:
  explicit ScalingFunction(Color c) : EndgameScalingFunctionBase(c) {}
  ScaleFactor apply(const Position& pos) const override;
};

// Every body is an explicit specialisation in endgame.cpp.
template <>
Value EvaluationFunction<KXK>::apply(const Position&) const;
template <>
Value EvaluationFunction<KBNK>::apply(const Position&) const;
template <>
Value EvaluationFunction<KPK>::apply(const Position&) const;
template <>
Value EvaluationFunction<KRKP>::apply(const Position&) const;
template <>
Value EvaluationFunction<KRKB>::apply(const Position&) const;
template <>
Value EvaluationFunction<KRKN>::apply(const Position&) const;
template <>
Value EvaluationFunction<KQKR>::apply(const Position&) const;
template <>
Value EvaluationFunction<KBBKN>::apply(const Position&) const;
template <>
Value EvaluationFunction<KNNK>::apply(const Position&) const;
template <>
Value EvaluationFunction<KmmKm>::apply(const Position&) const;
template <>
ScaleFactor ScalingFunction<KBPsK>::apply(const Position&) const;
template <>
ScaleFactor ScalingFunction<KQKRPs>::apply(const Position&) const;
template <>
ScaleFactor ScalingFunction<KRPKR>::apply(const Position&) const;
template <>
ScaleFactor ScalingFunction<KRPPKRP>::apply(const Position&) const;
template <>
ScaleFactor ScalingFunction<KPsK>::apply(const Position&) const;
template <>
ScaleFactor ScalingFunction<KBPKB>::apply(const Position&) const;
template <>
ScaleFactor ScalingFunction<KBPPKB>::apply(const Position&) const;
template <>
ScaleFactor ScalingFunction<KBPKN>::apply(const Position&) const;
template <>
ScaleFactor ScalingFunction<KNPK>::apply(const Position&) const;
template <>
ScaleFactor ScalingFunction<KPKP>::apply(const Position&) const;

// Registry of the functions selected by exact material key. Owns what it stores.
class EndgameFunctions {
public:
  EndgameFunctions();
  ~EndgameFunctions();
  EndgameFunctions(const EndgameFunctions&) = delete;
  EndgameFunctions& operator=(const EndgameFunctions&) = delete;

  // T is EndgameEvaluationFunctionBase or EndgameScalingFunctionBase; null when absent.
  template <class T>
  T* get(Key key) const {
    const std::map<Key, T*>& m = std::get<std::map<Key, T*>>(maps);
    typename std::map<Key, T*>::const_iterator it = m.find(key);
    return it == m.end() ? nullptr : it->second;
  }

  // Registers T for keyCode (T(WHITE)) and for the colour-swapped code (T(BLACK)).
  // The first function stored under a key stays.
  template <class T>
  void add(const std::string& keyCode);

  // Material key of a code such as "KBNK": stronger side's pieces from its king,
  // then the weaker side's from its king.
  static Key buildKey(const std::string& keyCode);
  // "KBNK" -> "KKBN": the same material with the colours exchanged.
  static std::string swapColors(const std::string& keyCode);

private:
  std::pair<std::map<Key, EndgameEvaluationFunctionBase*>, std::map<Key, EndgameScalingFunctionBase*>> maps;
};

template <class T>
void EndgameFunctions::add(const std::string& keyCode) {
  std::map<Key, typename T::Base*>& m = std::get<std::map<Key, typename T::Base*>>(maps);
  const Key keys[2] = { buildKey(keyCode), buildKey(swapColors(keyCode)) };
  const Color sides[2] = { WHITE, BLACK };
  for (int i = 0; i < 2; i++) {
    if (m.count(keys[i]))
      continue;
    T* f = new T(sides[i]);
    try {
      m.insert(std::make_pair(keys[i], static_cast<typename T::Base*>(f)));
    } catch (...) {
      delete f;
      throw;
    }
  }
}

#endif
