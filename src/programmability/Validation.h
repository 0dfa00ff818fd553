#pragma once

namespace kestrel {

class Context;

// Validation: statistics, three recompilations, dashboard fill.
void ValidationStep(Context& ctx);

}  // namespace kestrel
