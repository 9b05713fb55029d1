#include "sample/demo_consultas.h"

#include "sample/sqlite_writer.h"

namespace sample {

void fillLookupData(SqliteFile &db)
{
    // Stock colours (red in the low byte) and the headings of the price columns; keys are
    // stored in upper case.
    {
        Insert insert(db,
            QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, ValorAux, Grupo, "
                           "PoliticaNegocio) VALUES (?, ?, NULL, 'CONSULTAS', 0)"));
        insert.row({ text("STK_NIVEL1"), text("32768") }); // green: stock, no reorder point
        insert.row({ text("STK_NIVEL2"), text("8388608") }); // navy: above the reorder point
        insert.row({ text("STK_NIVEL3"), text("255") }); // red: below the reorder point
        insert.row({ text("STK_NIVEL4"), text("8421504") }); // grey: any other case
        const char *precios[] = { "Público", "Costo", "Mayorista", "Distribuidor", "Gremio",
            "Contado", "Tarjeta", "Especial" };
        for (int i = 0; i < 8; ++i)
            insert.row({ QStringLiteral("NOM_PCLASE%1").arg(i + 1), text(precios[i]) });
    }

    // Every stock case by article position: 1 stock and no reorder point, 2 no reorder
    // point (NULL), 3 stock at the reorder point, 4 neither stock nor reorder point; the rest
    // keep their generated stock (above or below the reorder point).
    db.exec(QStringLiteral(
        "UPDATE MA_ARTICULOS SET PuntoPedido = 0, Stock = abs(Stock) + 1 WHERE rowid % 10 = 1;"
        "UPDATE MA_ARTICULOS SET PuntoPedido = NULL WHERE rowid % 10 = 2;"
        "UPDATE MA_ARTICULOS SET Stock = PuntoPedido WHERE rowid % 10 = 3;"
        "UPDATE MA_ARTICULOS SET PuntoPedido = 0, Stock = 0 WHERE rowid % 10 = 4;"
        "UPDATE MA_ARTICULOS SET Descripcion = 'DESTORNILLADOR D''ANGELO PHILLIPS 2' "
        "WHERE rowid = 5"));

    {
        Insert insert(db,
            QStringLiteral("INSERT INTO MA_CONTACTOS (CuentaRel, Nombre_y_Apellido, Domicilio, "
                           "Localidad, Telefono) SELECT Codigo, ?, Domicilio, Localidad, "
                           "Telefono FROM MA_CUENTAS WHERE TipoCuenta = 'C' AND Codigo = ?"));
        const char *nombres[] = { "GONZÁLEZ, MARÍA", "PÉREZ, JUAN", "FERNÁNDEZ, LUCÍA",
            "RODRÍGUEZ, CARLOS", "GÓMEZ, ANA", "LÓPEZ, DIEGO", "DÍAZ, SOFÍA", "MARTÍNEZ, PABLO" };
        for (int i = 0; i < 8; ++i)
            insert.row({ text(nombres[i]), QString::number(100001 + i * 3) });
    }
    {
        Insert insert(db, QStringLiteral("INSERT INTO TA_TECNICOS VALUES (?, ?)"));
        const char *tecnicos[] = { "SOSA, RAMÓN", "BENÍTEZ, HUGO", "ACOSTA, LAURA", "MEDINA, OSCAR",
            "ROMERO, NÉSTOR" };
        for (int i = 0; i < 5; ++i)
            insert.row({ QString::number(i + 1).rightJustified(4), text(tecnicos[i]) });
    }
    {
        Insert insert(db, QStringLiteral("INSERT INTO MA_MANTENIMIENTOS VALUES (?, ?)"));
        const char *mantenimientos[] = { "SERVICE DE COMPRESOR", "CAMBIO DE ACEITE HIDRÁULICO",
            "REVISIÓN DE TABLERO ELÉCTRICO", "AFILADO DE CUCHILLAS", "CALIBRACIÓN DE BALANZA",
            "LIMPIEZA DE FILTROS" };
        for (int i = 0; i < 6; ++i)
            insert.row({ QStringLiteral("M%1").arg(i + 1, 3, 10, QLatin1Char('0')),
                text(mantenimientos[i]) });
    }
    {
        Insert insert(db, QStringLiteral("INSERT INTO TA_TAREAS_TRABAJO VALUES (?, ?)"));
        const char *tareas[] = { "ARMADO", "SOLDADURA", "PINTURA", "CORTE", "PLEGADO",
            "MONTAJE EN OBRA", "INSPECCIÓN", "EMBALAJE" };
        for (int i = 0; i < 8; ++i)
            insert.row({ QString::number(i + 1).rightJustified(4), text(tareas[i]) });
    }
    {
        Insert insert(db, QStringLiteral("INSERT INTO TA_DEPOSITOS VALUES (?, ?, ?)"));
        insert.row({ text("   1"), text("DEPÓSITO CENTRAL"), text("   1") });
        insert.row({ text("   2"), text("DEPÓSITO NORTE"), text("   2") });
        insert.row({ text("   3"), text("DEPÓSITO SUR"), text("   3") });
    }
}

} // namespace sample
