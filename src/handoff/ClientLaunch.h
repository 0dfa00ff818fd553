#pragma once

namespace kestrel {

class Context;

// Client launch: Process on the Finish page.
void FinishStep(Context& ctx);

}  // namespace kestrel
