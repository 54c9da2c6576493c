// Resource ids of the service-package, purchase-record and payment-tip windows.
#pragma once

#define IDB_SERVICE_BUY 158
#define IDB_RECORDS_PREV 161
#define IDB_RECORDS_PREV_HOVER 162
#define IDB_RECORDS_PAGE_PLATE 163
#define IDB_RECORDS_NEXT 164
#define IDB_RECORDS_NEXT_HOVER 165
#define IDB_RECORDS_EMPTY 167
#define IDB_SERVICE_ROW_ICON 174
#define IDB_BUY_TIP_CLOSE 189
#define IDB_BUY_TIP_PAID 190
