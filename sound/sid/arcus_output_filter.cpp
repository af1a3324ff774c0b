// Arcus engine: output filter construction and reset.
#include "sound/sid/arcus_output_filter.h"

arcus_output_filter::arcus_output_filter() {
  arcus_output_filter_reset();
  low_omega = 104858;
  enabled = true;
  high_omega = 105;
}

void arcus_output_filter::arcus_output_filter_reset() {
  low = 0;
  high = 0;
  output_value = 0;
}
