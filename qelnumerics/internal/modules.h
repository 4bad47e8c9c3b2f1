// Internal: the start-up routine of each qelnumerics module that has one, called in module
// order by qelnumerics::Initialize(). Not part of the public interface.
#pragma once

namespace Qel_math1 {
void StartUp();
}
namespace Qel_math2 {
void StartUp();
}  // namespace Qel_math2
namespace Qel_membl {
void StartUp();
}  // namespace Qel_membl
