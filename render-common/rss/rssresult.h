/* Results of the GS1 DataBar makers. */
#pragma once

#define RSS_OK            0
#define RSS_FAILED        (-1) /* anything else */
#define RSS_BAD_DATA      (-2) /* characters or a length the form cannot take */
#define RSS_OUT_OF_RANGE  (-3) /* a limited indicator above 1, expanded data too long */
#define RSS_BAD_SIZE      (-4) /* unusable size values */
#define RSS_NOT_WRITTEN   (-5) /* the picture file could not be written */
