// Drawing of one board cell into the scene. The sheets live in the scene; until it draws
// cells, a cell draws nothing.
#include "board_control/board_model.h"

void CNode::Draw(CGame& scene)
{
}

void CSmallNode::Draw(CGame& scene)
{
}
