#pragma once

#include <string>
#include <string_view>

#include "database/db.h"

// Facts about the store as a whole, and the one helper its LIKE searches share.
namespace db::magasin {

// True while the store holds neither a product nor a sale (a shop not yet started).
bool sans_produit_ni_vente(Curseur& cur);

// One round trip to the store; throws ErreurBase (connexion_perdue once a server is gone).
void sonder();

// `texte` as the literal part of a LIKE pattern written with ESCAPE '!': "%", "_" and "!"
// mean themselves, so a search for "50%" finds "50%" and not every "50".
std::string motif_like(std::string_view texte);

}  // namespace db::magasin
