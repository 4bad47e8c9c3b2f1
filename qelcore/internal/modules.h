// Internal: the start-up routine of each qelcore module that has one, called in module
// order by qelcore::Initialize(). Not part of the public interface.
#pragma once

namespace Qel_qelbase {
void StartUp();
}
namespace Qel_stringl {
void StartUp();
}
