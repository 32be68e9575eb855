// For the tests: checkpoints closer together, so that a picture of a few
// thousand records reaches past the whole ones near the end into the packed ones.
#pragma once

namespace pxm {

struct CheckpointSpacing {
  // Records between the whole checkpoints near the end.
  long long near;
  // Records between the packed ones over the whole file: a multiple of near.
  long long far;
};
void UseCheckpointSpacing(const CheckpointSpacing& spacing);

}  // namespace pxm
