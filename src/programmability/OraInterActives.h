#pragma once

namespace kestrel {

class Context;

// ORA InterActives: Oracle texts of the interactive SQL steps into tRX_SQLiStep.
void OraInterActivesStep(Context& ctx);

}  // namespace kestrel
