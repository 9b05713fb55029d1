-- Voucher lines and waiters (main database, SQL Server dialect).
-- MV_CPTEINSUMOS holds the columns that the order tickets and the voucher print preparation
-- read: units, VAT rate, discount, taxes, lot and series lists ("|"-separated), ...

CREATE TABLE MV_CPTEINSUMOS (
    ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
    TC char(4) NOT NULL,
    IdComprobante char(13) NOT NULL,
    IdComplemento int NOT NULL DEFAULT 0,
    IdArticulo char(25) NULL,
    Descripcion varchar(100) NULL,
    Cantidad decimal(18,4) NULL,
    CantidadPreparada decimal(18,4) NULL,
    CantidadAFacturar decimal(18,4) NULL,
    Importe_S_Iva money NULL,
    Importe money NULL,
    IdUnidad varchar(10) NULL,
    AlicIVA decimal(5,2) NULL,
    Total money NULL,
    Nro_Lote varchar(max) NULL,
    Nro_Serie varchar(max) NULL,
    PorcDto decimal(9,4) NULL,
    Impuestos money NULL,
    ControladoPor varchar(50) NULL,
    CantidadUd decimal(18,4) NULL,
    IdUnidadBase varchar(10) NULL,
    Equiv_UDBase decimal(18,6) NULL,
    Cantidad_Origen decimal(18,4) NULL,
    CantidadEntregada decimal(18,4) NULL,
    Ud_Pr varchar(10) NULL,
    Importe_Ud money NULL
)
GO
CREATE INDEX IX_MV_CPTEINSUMOS_CPTE ON MV_CPTEINSUMOS (TC, IdComprobante)
GO

-- IMPORTE is the unit price of the line; Cantidadpreparada the quantity already prepared,
-- CANTIDADAFACTURAR the quantity still to be invoiced, CantidadEntregada (orders) the quantity
-- already delivered.
CREATE VIEW V_MV_CPTEINSUMOS AS
SELECT ID, TC, IdComprobante AS IDCOMPROBANTE, IdComplemento, IdArticulo AS IDARTICULO,
       Descripcion AS DESCRIPCION, Cantidad AS CANTIDAD, CantidadPreparada AS Cantidadpreparada,
       CantidadAFacturar AS CANTIDADAFACTURAR, Importe_S_Iva AS IMPORTE_S_IVA, Importe AS IMPORTE,
       IdUnidad, AlicIVA, Total, Nro_Lote, Nro_Serie, PorcDto, Impuestos, ControladoPor,
       CantidadUd, IdUnidadBase, Equiv_UDBase, Cantidad_Origen AS CANTIDAD_ORIGEN,
       CantidadEntregada, Ud_Pr, Importe_Ud
FROM MV_CPTEINSUMOS
GO

-- Sellers and waiters (MV_CPTE.IdVendedor).
CREATE TABLE TA_VENDEDORES (
    IdVendedor char(4) NOT NULL,
    Nombre varchar(60) NULL,
    CONSTRAINT PK_TA_VENDEDORES PRIMARY KEY (IdVendedor)
)
GO

CREATE VIEW V_TA_VENDEDORES AS
SELECT IdVendedor, Nombre AS NOMBRE FROM TA_VENDEDORES
GO
