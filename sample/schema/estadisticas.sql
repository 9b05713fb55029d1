-- Statistics database of the demo installation (SQL Server dialect); batches separated by GO.

CREATE TABLE TA_CONFIGURACION (
    CLAVE varchar(60) NOT NULL,
    VALOR varchar(255) NULL,
    ValorAux varchar(255) NULL,
    Grupo varchar(30) NULL,
    PoliticaNegocio bit NOT NULL DEFAULT 0
)
GO
CREATE INDEX IX_TA_CONFIGURACION_CLAVE ON TA_CONFIGURACION (CLAVE)
GO
