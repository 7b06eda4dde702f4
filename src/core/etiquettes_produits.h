#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/models.h"

// What the products screen does before a label sheet: the code pictures each label
// needs, then the sheet itself. No widget here.
namespace etiquettes_produits {

// Keeps the stored QR picture while its file exists; otherwise makes it again and
// stores its path. The record gets the path in use.
void assurer_qr(models::Produit& p);

// Always makes the barcode picture afresh (the maker's code may have changed); only the
// record gets its path.
void faire_code_barres(models::Produit& p);

// The sheet of `format` ("qr" or "barcode") for these products, each `copies` times,
// once their pictures are ready. Returns the PDF's path. A missing barcode renderer
// comes out as qr_generator::ModuleCodesBarresManquant.
std::string planche(std::vector<models::Produit> produits, const std::string& format,
                    std::int64_t copies);

}  // namespace etiquettes_produits
