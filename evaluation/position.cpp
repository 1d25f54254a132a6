#include "evaluation/position.h"

#include "evaluation/action.h"
#include "evaluation/stand.h"
#include "simulation/hands.h"

namespace tallymoor {

void evaluate_position(RunState& rs) {
    histog(rs);
    playstd(rs);
    if (rs.choice != 's') playhit(rs);
    evifhit(rs);
}

} // namespace tallymoor
