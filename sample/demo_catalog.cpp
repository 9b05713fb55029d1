/*
 * Fixed reference tables of sample::catalog: a tree of product families coded by prefix, one
 * product line for each family at the bottom of that tree, and plain word lists of rubros, brands,
 * surnames, first names, streets, places and supplier activities. Each accessor builds its list in
 * a function-local static on the first call and returns a const reference to it, so the contents
 * never change at run time and later calls allocate nothing. No accessor depends on another, so
 * they can be called in any order. Nothing here is random; the order of each list is part of its
 * content.
 */
#include "sample/demo_catalog.h"

namespace sample::catalog {

// Codes grow by two digits per level: a two-digit root, a four-digit child and a six-digit
// grandchild, each code beginning with its parent's code. The list is in depth-first order, each
// parent just before its own children: 010101 follows 0101, which follows 01. There are eight
// roots, 01 to 08. A family without children can sit at either lower level: 0103 has none, while
// 0101 has three.
const QList<Family> &families()
{
    // The language runs this initialization only once, even when first calls come from several
    // threads at the same time. The reference stays valid until the program ends, and the same
    // holds for every accessor below.
    static const QList<Family> list = {
        {"01", "FERRETERIA"},
        {"0101", "TORNILLOS"},
        {"010101", "TORNILLOS AUTOPERFORANTES"},
        {"010102", "TORNILLOS PARA MADERA"},
        {"010103", "TORNILLOS PARA CHAPA"},
        {"0102", "BULONES Y TUERCAS"},
        {"010201", "BULONES CABEZA HEXAGONAL"},
        {"010202", "BULONES CARROCEROS"},
        {"010203", "TUERCAS Y ARANDELAS"},
        {"0103", "CLAVOS"},
        {"0104", "TARUGOS Y ANCLAJES"},
        {"0105", "BISAGRAS Y HERRAJES"},
        {"0106", "CERRADURAS Y CANDADOS"},
        {"02", "ELECTRICIDAD"},
        {"0201", "CABLES"},
        {"020101", "CABLES UNIPOLARES"},
        {"020102", "CABLES TALLER"},
        {"0202", "LLAVES Y TOMACORRIENTES"},
        {"0203", "ILUMINACION"},
        {"020301", "LAMPARAS LED"},
        {"020302", "REFLECTORES"},
        {"0204", "PROTECCIONES ELECTRICAS"},
        {"0205", "CAÑOS Y CAJAS ELECTRICAS"},
        {"03", "PLOMERIA Y SANITARIOS"},
        {"0301", "CAÑOS"},
        {"030101", "CAÑOS DE POLIPROPILENO"},
        {"030102", "CAÑOS DE PVC"},
        {"0302", "CONEXIONES"},
        {"0303", "GRIFERIA"},
        {"0304", "TANQUES Y BOMBAS"},
        {"04", "PINTURERIA"},
        {"0401", "LATEX"},
        {"0402", "ESMALTES SINTETICOS"},
        {"0403", "PINCELES Y RODILLOS"},
        {"0404", "DILUYENTES Y REMOVEDORES"},
        {"05", "HERRAMIENTAS"},
        {"0501", "HERRAMIENTAS MANUALES"},
        {"050101", "LLAVES"},
        {"050102", "DESTORNILLADORES"},
        {"050103", "MARTILLOS Y MAZAS"},
        {"0502", "HERRAMIENTAS ELECTRICAS"},
        {"0503", "MEDICION Y TRAZADO"},
        {"0504", "DISCOS Y MECHAS"},
        {"06", "CONSTRUCCION"},
        {"0601", "CEMENTOS Y CALES"},
        {"0602", "ADHESIVOS Y SELLADORES"},
        {"0603", "IMPERMEABILIZANTES"},
        {"07", "JARDIN"},
        {"0701", "RIEGO"},
        {"0702", "HERRAMIENTAS DE JARDIN"},
        {"08", "SEGURIDAD INDUSTRIAL"},
        {"0801", "GUANTES"},
        {"0802", "CALZADO DE SEGURIDAD"},
        {"0803", "PROTECCION OCULAR Y AUDITIVA"},
    };
    return list;
}

// The first field of each entry is the code of a family in families() that has no children there.
// Every such childless family has exactly one entry, in the same order as in families(), while
// codes with children, such as 0101 or 0203, never appear. Looking up the first field in
// families() therefore always finds a match.
const QList<ProductLine> &productLines()
{
    // After the family code come a small integer from 1 to 16, a short unit code, two amounts and
    // an integer from 0 to 80. The first amount is always below the second (800 and 9000 in the
    // first entry). Three non-empty string lists close each entry. The six screw, bolt and nut
    // lines all share the small integer 2. Unit codes such as CJA, UN, KG or TIR are kept exactly
    // as spelled.
    static const QList<ProductLine> list = {
        {"010101", 2, "CJA", 800, 9000, 40,
         {"TORNILLO AUTOPERFORANTE T1", "TORNILLO AUTOPERFORANTE T2", "TORNILLO AUTOPERFORANTE PUNTA MECHA"},
         {"8 X 1/2", "8 X 3/4", "10 X 1", "10 X 1 1/2", "12 X 2", "14 X 3"},
         {"ZINCADO", "PAVONADO", "CABEZA HEXAGONAL", "CABEZA TANQUE", "X 100 UN", "X 500 UN"}},
        {"010102", 2, "CJA", 600, 7000, 30,
         {"TORNILLO PARA MADERA", "TORNILLO FIX"},
         {"3 X 16", "3,5 X 25", "4 X 40", "5 X 50", "6 X 70"},
         {"CABEZA FRESADA", "CABEZA REDONDA", "BRONCEADO", "ZINCADO"}},
        {"010103", 2, "CJA", 900, 8000, 50,
         {"TORNILLO PARA CHAPA", "TORNILLO AGUJA"},
         {"6 X 1/2", "8 X 1", "10 X 1 1/4", "14 X 2"},
         {"CON ARANDELA NEOPRENE", "GALVANIZADO", "ZINCADO"}},
        {"010201", 2, "UN", 50, 2500, 40,
         {"BULON CABEZA HEXAGONAL", "BULON GRADO 8"},
         {"1/4 X 1", "5/16 X 1 1/2", "3/8 X 2", "1/2 X 3", "5/8 X 4", "M8 X 30", "M10 X 50", "M12 X 60"},
         {"ZINCADO", "NEGRO", "ROSCA ENTERA", "ROSCA PARCIAL"}},
        {"010202", 2, "UN", 60, 1800, 30,
         {"BULON CARROCERO"},
         {"1/4 X 1", "5/16 X 2", "3/8 X 3", "1/2 X 4"},
         {"ZINCADO", "CON TUERCA"}},
        {"010203", 2, "UN", 10, 400, 60,
         {"TUERCA HEXAGONAL", "ARANDELA PLANA", "ARANDELA GROWER", "TUERCA AUTOFRENANTE"},
         {"1/4", "5/16", "3/8", "1/2", "5/8", "M6", "M8", "M10", "M12"},
         {"ZINCADA", "BICROMATADA", "ACERO INOXIDABLE"}},
        {"0103", 1, "KG", 1200, 9000, 50,
         {"CLAVO PUNTA PARIS", "CLAVO CABEZA PERDIDA", "CLAVO PARA TECHO"},
         {"1 PULG", "1 1/2 PULG", "2 PULG", "2 1/2 PULG", "3 PULG", "4 PULG"},
         {"X 1 KG", "X 5 KG", "GALVANIZADO X 1 KG"}},
        {"0104", 1, "CJA", 700, 15000, 20,
         {"TARUGO NYLON", "TARUGO CON TOPE", "ANCLAJE QUIMICO", "BROCA DE EXPANSION"},
         {"N 5", "N 6", "N 8", "N 10", "N 12"},
         {"X 100 UN", "X 50 UN", "CON TORNILLO"}},
        {"0105", 3, "UN", 400, 12000, 10,
         {"BISAGRA MUNICION", "BISAGRA CAZOLETA", "CORREDERA TELESCOPICA", "MANIJA DE MUEBLE"},
         {"2 PULG", "3 PULG", "35 MM", "300 MM", "450 MM", "128 MM"},
         {"BRONCE PLATIL", "NIQUEL SATINADO", "NEGRO MATE", "ACERO"}},
        {"0106", 3, "UN", 2500, 45000, 0,
         {"CERRADURA DE EMBUTIR", "CANDADO", "CILINDRO DE SEGURIDAD", "PASADOR"},
         {"30 MM", "40 MM", "50 MM", "60 MM", "70 MM"},
         {"BRONCE", "ACERO", "ARCO LARGO", "3 LLAVES"}},
        {"020101", 4, "ROL", 18000, 190000, 35,
         {"CABLE UNIPOLAR"},
         {"1 MM2", "1,5 MM2", "2,5 MM2", "4 MM2", "6 MM2", "10 MM2"},
         {"ROJO X 100 M", "NEGRO X 100 M", "CELESTE X 100 M", "VERDE/AMARILLO X 100 M", "MARRON X 100 M"}},
        {"020102", 4, "M", 700, 25000, 30,
         {"CABLE TALLER", "CABLE TIPO TPR"},
         {"2 X 1 MM2", "2 X 1,5 MM2", "3 X 1,5 MM2", "3 X 2,5 MM2", "4 X 4 MM2"},
         {"NEGRO", "BLANCO", "GRIS"}},
        {"0202", 4, "UN", 900, 14000, 0,
         {"LLAVE DE UN PUNTO", "TOMACORRIENTE DOBLE", "MODULO PUNTO Y TOMA", "FICHA MACHO", "PROLONGADOR"},
         {"10 A", "20 A", "3 X 10 A", "5 M"},
         {"BLANCO", "GRIS", "EXTERIOR IP44", "CON TIERRA"}},
        {"020301", 5, "UN", 800, 22000, 0,
         {"LAMPARA LED", "LAMPARA LED GOTA", "TUBO LED", "PANEL LED"},
         {"7 W", "9 W", "12 W", "18 W", "24 W", "36 W"},
         {"LUZ FRIA", "LUZ CALIDA", "LUZ NEUTRA", "E27", "GU10"}},
        {"020302", 5, "UN", 6000, 85000, 0,
         {"REFLECTOR LED", "REFLECTOR CON SENSOR"},
         {"10 W", "20 W", "30 W", "50 W", "100 W", "200 W"},
         {"IP65", "LUZ FRIA", "LUZ CALIDA"}},
        {"0204", 4, "UN", 4500, 160000, 20,
         {"TERMOMAGNETICA", "DISYUNTOR DIFERENCIAL", "FUSIBLE NH", "PROTECTOR DE TENSION"},
         {"1 X 10 A", "2 X 16 A", "2 X 25 A", "2 X 40 A", "4 X 63 A"},
         {"CURVA C", "30 MA", "RIEL DIN"}},
        {"0205", 4, "UN", 300, 26000, 45,
         {"CAÑO CORRUGADO", "CAJA RECTANGULAR", "CAJA OCTOGONAL", "CAÑO RIGIDO"},
         {"3/4", "7/8", "1 PULG", "5 X 10"},
         {"X 25 M", "PVC", "CHAPA", "IGNIFUGO"}},
        {"030101", 6, "TIR", 4000, 38000, 60,
         {"CAÑO FUSION", "CAÑO TERMOFUSION"},
         {"20 MM", "25 MM", "32 MM", "40 MM", "50 MM"},
         {"X 4 M", "AGUA FRIA", "AGUA CALIENTE PN20"}},
        {"030102", 6, "TIR", 5000, 60000, 60,
         {"CAÑO PVC", "CAÑO PVC CLOACAL"},
         {"40 MM", "50 MM", "63 MM", "110 MM", "160 MM"},
         {"X 4 M", "3,2 MM", "JUNTA ELASTICA"}},
        {"0302", 6, "UN", 150, 18000, 70,
         {"CODO", "TEE", "CUPLA", "UNION DOBLE", "REDUCCION", "LLAVE DE PASO"},
         {"1/2", "3/4", "1 PULG", "20 MM", "25 MM", "32 MM"},
         {"FUSION", "ROSCA", "BRONCE", "PVC"}},
        {"0303", 7, "UN", 2000, 190000, 5,
         {"GRIFERIA DE COCINA", "GRIFERIA DE LAVATORIO", "CANILLA ESFERICA", "FLEXIBLE"},
         {"MONOCOMANDO", "DE PARED", "1/2", "30 CM", "40 CM"},
         {"CROMO", "ACERO INOXIDABLE", "MALLADO"}},
        {"0304", 7, "UN", 6000, 480000, 0,
         {"TANQUE DE AGUA", "BOMBA PRESURIZADORA", "FLOTANTE", "BOMBA CENTRIFUGA"},
         {"500 L", "850 L", "1100 L", "1/2 HP", "3/4 HP", "1 HP"},
         {"TRICAPA", "BICAPA", "AUTOMATICO"}},
        {"0401", 8, "LAT", 4500, 140000, 25,
         {"LATEX INTERIOR", "LATEX EXTERIOR", "LATEX PARA CIELORRASOS"},
         {"1 L", "4 L", "10 L", "20 L"},
         {"BLANCO MATE", "BLANCO SATINADO", "COLOR A ELECCION", "ANTIHONGOS"}},
        {"0402", 8, "LAT", 2500, 85000, 25,
         {"ESMALTE SINTETICO", "CONVERTIDOR DE OXIDO", "BARNIZ MARINO"},
         {"1/4 L", "1/2 L", "1 L", "4 L"},
         {"BLANCO BRILLANTE", "NEGRO MATE", "GRIS ESPACIAL", "AZUL TRAFUL", "CEDRO"}},
        {"0403", 9, "UN", 600, 14000, 35,
         {"PINCEL", "RODILLO", "BANDEJA PARA PINTAR", "ESPATULA"},
         {"N 10", "N 20", "N 30", "22 CM", "9 CM", "60 MM"},
         {"CERDA NATURAL", "LANA", "ANTIGOTA", "ACERO"}},
        {"0404", 14, "UN", 1500, 32000, 80,
         {"AGUARRAS", "THINNER", "REMOVEDOR GEL", "ALCOHOL ISOPROPILICO"},
         {"1 L", "4 L", "5 L", "250 ML"},
         {"STANDARD", "DE PRIMERA", "EN BIDON"}},
        {"050101", 10, "UN", 1800, 98000, 0,
         {"LLAVE COMBINADA", "LLAVE FRANCESA", "LLAVE STILSON", "JUEGO DE LLAVES TUBO"},
         {"8 MM", "10 MM", "13 MM", "17 MM", "19 MM", "10 PULG", "14 PULG", "12 PIEZAS"},
         {"CROMO VANADIO", "FORJADA", "CON ESTUCHE"}},
        {"050102", 10, "UN", 1200, 36000, 0,
         {"DESTORNILLADOR PLANO", "DESTORNILLADOR PHILLIPS", "JUEGO DE PUNTAS"},
         {"3 X 75", "5 X 100", "6 X 150", "PH1", "PH2", "32 PIEZAS"},
         {"MANGO BIMATERIAL", "PUNTA IMANTADA", "AISLADO 1000 V"}},
        {"050103", 10, "UN", 4000, 42000, 0,
         {"MARTILLO CARPINTERO", "MAZA", "MARTILLO DE GOMA"},
         {"300 G", "500 G", "1 KG", "2 KG"},
         {"MANGO FIBRA", "MANGO MADERA", "ACERO FORJADO"}},
        {"0502", 11, "UN", 38000, 520000, 0,
         {"TALADRO PERCUTOR", "AMOLADORA ANGULAR", "ATORNILLADOR INALAMBRICO", "SIERRA CIRCULAR"},
         {"550 W", "750 W", "115 MM", "180 MM", "12 V", "20 V"},
         {"CON MALETIN", "2 BATERIAS", "VELOCIDAD VARIABLE"}},
        {"0503", 10, "UN", 1500, 48000, 0,
         {"CINTA METRICA", "NIVEL DE ALUMINIO", "ESCUADRA", "CALIBRE"},
         {"3 M", "5 M", "8 M", "40 CM", "60 CM", "150 MM"},
         {"CON FRENO", "MAGNETICO", "DIGITAL"}},
        {"0504", 12, "UN", 500, 16000, 65,
         {"DISCO DE CORTE", "DISCO FLAP", "MECHA PARA METAL", "MECHA PARA HORMIGON"},
         {"115 MM", "180 MM", "230 MM", "4 MM", "6 MM", "8 MM", "10 MM"},
         {"PARA ACERO", "PARA INOXIDABLE", "HSS", "WIDIA"}},
        {"0601", 13, "BOL", 5000, 19000, 55,
         {"CEMENTO PORTLAND", "CAL HIDRAULICA", "PLASTICOR", "YESO"},
         {"X 25 KG", "X 40 KG", "X 50 KG", "X 30 KG"},
         {"NORMAL", "DE ALTA RESISTENCIA", "EN BOLSA"}},
        {"0602", 14, "UN", 2500, 26000, 50,
         {"ADHESIVO CERAMICO", "SELLADOR DE SILICONA", "ADHESIVO DE CONTACTO", "ESPUMA POLIURETANICA"},
         {"X 30 KG", "280 ML", "500 ML", "1 L"},
         {"TRANSPARENTE", "BLANCO", "PARA EXTERIORES", "ALTA TEMPERATURA"}},
        {"0603", 13, "UN", 9000, 160000, 30,
         {"MEMBRANA LIQUIDA", "MEMBRANA ASFALTICA", "HIDROFUGO"},
         {"4 KG", "10 KG", "20 KG", "4 MM X 10 M"},
         {"BLANCA", "CON ALUMINIO", "FIBRADA"}},
        {"0701", 15, "UN", 700, 48000, 10,
         {"MANGUERA", "ASPERSOR", "PICO REGADOR", "CONECTOR RAPIDO"},
         {"1/2 X 15 M", "1/2 X 25 M", "3/4 X 50 M", "SIMPLE", "MULTIFUNCION"},
         {"REFORZADA", "TRICAPA", "PLASTICO", "BRONCE"}},
        {"0702", 15, "UN", 3500, 36000, 0,
         {"PALA ANCHA", "RASTRILLO", "TIJERA DE PODAR", "AZADA"},
         {"N 4", "14 DIENTES", "8 PULG", "1,5 KG"},
         {"MANGO MADERA", "MANGO METALICO", "FORJADA"}},
        {"0801", 16, "PAR", 600, 52000, 40,
         {"GUANTE MULTIFLEX", "GUANTE DE DESCARNE", "GUANTE NITRILO", "GUANTE DIELECTRICO"},
         {"TALLE 8", "TALLE 9", "TALLE 10", "X 100 UN"},
         {"NEGRO", "PUÑO ELASTIZADO", "CLASE 0"}},
        {"0802", 16, "PAR", 28000, 120000, 0,
         {"BOTIN DE SEGURIDAD", "ZAPATO DIELECTRICO", "BOTA DE PVC"},
         {"N 38", "N 40", "N 42", "N 44"},
         {"PUNTERA DE ACERO", "PUNTERA COMPOSITE", "NEGRO"}},
        {"0803", 16, "UN", 500, 38000, 20,
         {"ANTEPARRA", "PROTECTOR AUDITIVO", "MASCARA PARA SOLDAR", "BARBIJO"},
         {"CLARO", "ENDOAURAL", "VINCHA", "N95"},
         {"ANTIEMPAÑANTE", "FOTOSENSIBLE", "X 10 UN"}},
    };
    return list;
}

// Twenty entries in a fixed order. The small integer in each productLines() entry never exceeds
// 16, so read as a 1-based position it stays inside this list.
const QStringList &rubros()
{
    static const QStringList list = {
        "FERRETERIA",           "BULONERIA",           "HERRAJES",
        "ELECTRICIDAD",         "ILUMINACION",         "PLOMERIA",
        "SANITARIOS",           "PINTURERIA",          "ACCESORIOS DE PINTURA",
        "HERRAMIENTAS MANUALES", "HERRAMIENTAS ELECTRICAS", "ABRASIVOS",
        "CONSTRUCCION",         "QUIMICOS Y ADHESIVOS", "JARDIN",
        "SEGURIDAD INDUSTRIAL", "MATERIA PRIMA",       "REPUESTOS",
        "SERVICIOS",            "VARIOS",
    };
    return list;
}

// Thirty entries, with GENERICO last. The literals become QString through UTF-8, so entries such
// as NORTEÑA and ÑANDU keep their letters only while this source stays UTF-8 encoded. The same
// holds for every accented or Ñ entry in this file.
const QStringList &brands()
{
    static const QStringList list = {
        "FERROSUR",   "TECNOPLATA", "ANDINA",    "PAMPEANA",  "RIOPLATENSE", "LITORAL",
        "CUYANA",     "NORTEÑA",    "DELTA",     "AUSTRAL",   "SERRANA",     "CENTAURO",
        "TORO",       "CONDOR",     "HORNERO",   "YAGUARETE", "CARANCHO",    "TEHUELCHE",
        "ACONCAGUA",  "PARANA",     "URUGUAY",   "LA MOLINA", "EL YUNQUE",   "CALCHAQUI",
        "PUELCHE",    "QUEBRACHO",  "ÑANDU",     "TALA",      "CARDON",      "GENERICO",
    };
    return list;
}

// Forty-eight entries, all upper case and unaccented except NUÑEZ. Together with the twenty-four
// entries of firstNames() this allows 48 × 24 = 1152 surname and first-name pairings.
const QStringList &surnames()
{
    static const QStringList list = {
        "GONZALEZ", "RODRIGUEZ", "FERNANDEZ", "LOPEZ",     "MARTINEZ", "GARCIA",   "PEREZ",
        "GOMEZ",    "SANCHEZ",   "ROMERO",    "SOSA",      "ALVAREZ",  "TORRES",   "RUIZ",
        "RAMIREZ",  "FLORES",    "BENITEZ",   "ACOSTA",    "MEDINA",   "HERRERA",  "SUAREZ",
        "AGUIRRE",  "GIMENEZ",   "GUTIERREZ", "PEREYRA",   "ROJAS",    "MOLINA",   "CASTRO",
        "ORTIZ",    "SILVA",     "NUÑEZ",     "LUNA",      "JUAREZ",   "CABRERA",  "RIOS",
        "MORALES",  "GODOY",     "FERREYRA",  "DOMINGUEZ", "BERTOLDI", "MARCHETTI", "ROSSI",
        "FERRARI",  "COLOMBO",   "RICCI",     "BIANCHI",   "IBARRA",   "PAZ",
    };
    return list;
}

// Twenty-four entries, upper case and without accents.
const QStringList &firstNames()
{
    static const QStringList list = {
        "MARIA",  "JUAN",     "CARLOS",  "LAURA",    "JORGE",  "ANA",     "LUIS",
        "SILVIA", "DIEGO",    "PATRICIA", "MARCELO", "GABRIELA", "SERGIO", "CLAUDIA",
        "PABLO",  "ANDREA",   "GUSTAVO", "ROMINA",   "MARTIN", "VALERIA", "HECTOR",
        "NORMA",  "RICARDO",  "ELENA",
    };
    return list;
}

// Eighteen entries; three begin with the abbreviation AV., and ESPAÑA and GÜEMES carry non-ASCII
// letters.
const QStringList &streets()
{
    static const QStringList list = {
        "AV. SAN MARTIN", "BELGRANO", "RIVADAVIA", "MITRE",     "SARMIENTO", "AV. PELLEGRINI",
        "URQUIZA",        "MORENO",   "9 DE JULIO", "CORRIENTES", "TUCUMAN", "ITALIA",
        "ESPAÑA",         "ALVEAR",   "GÜEMES",    "LAPRIDA",   "ENTRE RIOS", "AV. LIBERTADOR",
    };
    return list;
}

// Fifteen entries, each a city, its province and two codes kept as text so leading zeros survive.
// The postal code always has four digits, while the last code runs from three characters (011) to
// five (03492) and is shared by AVELLANEDA and QUILMES. BUENOS AIRES is the province of five
// entries, and SANTA FE is both a city and a province.
const QList<Place> &places()
{
    static const QList<Place> list = {
        {"ROSARIO", "SANTA FE", "2000", "0341"},
        {"CORDOBA", "CORDOBA", "5000", "0351"},
        {"MAR DEL PLATA", "BUENOS AIRES", "7600", "0223"},
        {"LA PLATA", "BUENOS AIRES", "1900", "0221"},
        {"MENDOZA", "MENDOZA", "5500", "0261"},
        {"SAN MIGUEL DE TUCUMAN", "TUCUMAN", "4000", "0381"},
        {"PARANA", "ENTRE RIOS", "3100", "0343"},
        {"NEUQUEN", "NEUQUEN", "8300", "0299"},
        {"BAHIA BLANCA", "BUENOS AIRES", "8000", "0291"},
        {"SALTA", "SALTA", "4400", "0387"},
        {"SANTA FE", "SANTA FE", "3000", "0342"},
        {"AVELLANEDA", "BUENOS AIRES", "1870", "011"},
        {"QUILMES", "BUENOS AIRES", "1878", "011"},
        {"VILLA MARIA", "CORDOBA", "5900", "0353"},
        {"RAFAELA", "SANTA FE", "2300", "03492"},
    };
    return list;
}

// Ten single-word entries, none repeated.
const QStringList &supplierActivities()
{
    static const QStringList list = {
        "FERRETERA", "METALURGICA", "ELECTRO", "PINTURERIAS", "SANITARIOS", "BULONERA",
        "HERRAMIENTAS", "INDUSTRIAS", "DISTRIBUIDORA", "MAYORISTA",
    };
    return list;
}

} // namespace sample::catalog
