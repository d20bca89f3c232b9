/* Numbers of the labeller driver's texts in QvRes (60xxx labeller and
 * driver messages). Each takes the labeller number (index + 1) as its last
 * %d; the ones with more values say so. The engine's own texts that the
 * driver also shows (a labeller's message after a cassette insertion or a
 * wrong label length, the liner-less warning of an RFID frame) are defined
 * with the engine's. */
#pragma once

/* Error frame conditions */
#define IDS_PRV_ERROR_STOP          60112
#define IDS_PRV_ERROR_WARNING       60113
#define IDS_PRV_ERROR_LABEL_OUT     60114
#define IDS_PRV_ERROR_RIBBON        60115
#define IDS_PRV_ERROR_PASTE         60116
#define IDS_PRV_ERROR_REMAIN        60117  /* remaining mm, label mm, labeller */
#define IDS_PRV_ERROR_CASSETTE_OFF  60137
#define IDS_PRV_ERROR_CASSETTE      60148
#define IDS_PRV_ERROR_RIBBON_K      60628

/* Firmware download */
#define IDS_PRV_DOWNLOAD_END_FAILED 60119
#define IDS_PRV_DOWNLOAD_FAILED     60120
#define IDS_PRV_DOWNLOAD_WRITE      60121
#define IDS_PRV_DOWNLOAD_MACHINE    60125
#define IDS_PRV_DOWNLOAD_MACHINE_K  60633

/* A labeller its link does not reach (the driver offline) */
#define IDS_PRV_LINK_DOWN           60118

/* Thermal head check */
#define IDS_PRV_HEAD_FAULT          60122  /* value, labeller */
#define IDS_PRV_HEAD_OTHER_FAULT    60123
#define IDS_PRV_HEAD_OK             60124
#define IDS_PRV_HEAD_FAULT_2        60146  /* value, labeller */

/* Cassettes */
#define IDS_PRV_CASSETTE_OUT_OK     60126
#define IDS_PRV_CASSETTE_OUT_FAILED 60127
#define IDS_PRV_CASSETTE_IN_OK      60129
#define IDS_PRV_CASSETTE_IN_FAILED  60130
#define IDS_PRV_CASSETTE_OUT_OK_K   60634
#define IDS_PRV_CASSETTE_OUT_NG_K   60635
#define IDS_PRV_CASSETTE_IN_OK_K    60631
#define IDS_PRV_CASSETTE_IN_NG_K    60632

/* Feeding */
#define IDS_PRV_FEED_START          60131
#define IDS_PRV_FEED_DONE           60132  /* set, measured, difference, labeller */
#define IDS_PRV_FEED_LENGTH         60133  /* set, measured, difference, labeller */
#define IDS_PRV_FEED_LABEL_OUT      60134
#define IDS_PRV_FEED_RIBBON         60135
#define IDS_PRV_FEED_REMAIN         60136  /* remaining mm, label mm, labeller */
#define IDS_PRV_FEED_LABEL_OUT_EV   60143
#define IDS_PRV_FEED_RIBBON_EV      60144
#define IDS_PRV_FEED_REMAIN_EV      60145  /* remaining mm, label mm, labeller */
#define IDS_PRV_LABELLER_CHECK      60142  /* the engine's text, shown as it is */

/* RFID and liner-less frames */
#define IDS_PRV_LL_CUTTER           60149
#define IDS_PRV_LL_PAPER            60150
#define IDS_PRV_LL_WARNING          60151  /* the engine's text, shown as it is */
#define IDS_PRV_LL_HEAD             60152
#define IDS_PRV_LL_SHUTDOWN         60153
#define IDS_PRV_LL_OIL              60154
#define IDS_PRV_RFID_READER         60155
#define IDS_PRV_RFID_TAG_DATA       60156
#define IDS_PRV_RFID_TAG_LABEL      60157
#define IDS_PRV_RFID_NOT_CONNECTED  60158
