/* Numbers of the print engine's texts in QvRes: 30xxx window texts, 40xxx
 * and 41xxx messages, 60xxx labeller and driver messages. */
#pragma once

#define IDS_QVE_NEAR_END          40994  /* a labeller is running out of labels */
#define IDS_QVE_MACHINE_WORKING   60636  /* a labeller's notice while the machine works */
