#pragma once

namespace kestrel {

class Context;

// Supporting Objects: temporary tables dropped, five supporting-object scripts run.
void SupportObjectsStep(Context& ctx);

}  // namespace kestrel
