/* talun/product.h - the product's names and version: the settings of the
 * program live under them, and the frame and the message boxes show them. */
#ifndef TALUN_PRODUCT_H
#define TALUN_PRODUCT_H

/* The product's names and version. */
#define TALUN_PRODUCT_NAME   "Talun"
#define TALUN_PRODUCT_TITLE  "Halvorn Ostrel Talun"
#define TALUN_VERSION        0x010000D0UL /* 1.0, build 208 */

#endif
