#pragma once
// Process on the Connect page.

namespace kestrel {

class Context;

// Closes and (re)opens mscSQL and orasORA under their check boxes, with the derived passwords
// and one retry on a wrong login.
void ConnectStep(Context& ctx);
// After every successful Oracle connect: the five session statements, one script run each.
void orasORAAfterConnect(Context& ctx);

}  // namespace kestrel
