-- Tables and views of the tree lookup, the LIKE lookup and the lookup by table name (SQL Server
-- dialect): cost centres and work positions with prefix codes, stock by deposit, price lists,
-- delivery recipients, e-mail rules, streets and localities, cattle lots and voucher types.

CREATE TABLE TA_CCOSTO (
    CODIGO varchar(15) NOT NULL,
    DESCRIPCION varchar(60) NULL,
    CONSTRAINT PK_TA_CCOSTO PRIMARY KEY (CODIGO)
)
GO

CREATE TABLE MA_POSICIONES (
    IDPOSICION varchar(10) NOT NULL,
    DESCRIPCION varchar(60) NULL,
    CONSTRAINT PK_MA_POSICIONES PRIMARY KEY (IDPOSICION)
)
GO

CREATE TABLE MA_DEPOSITOS_STOCK (
    IdArticulo char(25) NOT NULL,
    Deposito char(4) NOT NULL,
    Stock decimal(18,4) NULL,
    CONSTRAINT PK_MA_DEPOSITOS_STOCK PRIMARY KEY (IdArticulo, Deposito)
)
GO

CREATE VIEW STK_MA_ARTICULOS AS
SELECT a.IdArticulo AS IDARTICULO, a.Descripcion AS DESCRIPCION, a.Precio AS PRECIO,
       a.Suspendido AS SUSPENDIDO, s.Deposito, s.Stock, a.PuntoPedido, a.RutaImagen
FROM MA_ARTICULOS a
JOIN MA_DEPOSITOS_STOCK s ON s.IdArticulo = a.IdArticulo
GO

CREATE TABLE MA_PRECIOS (
    IdArticulo char(25) NOT NULL,
    IdLista int NOT NULL,
    Precio decimal(18,4) NULL,
    CONSTRAINT PK_MA_PRECIOS PRIMARY KEY (IdArticulo, IdLista)
)
GO

CREATE VIEW V_MA_Precios AS
SELECT IdArticulo, IdLista, Precio AS PRECIO FROM MA_PRECIOS
GO

CREATE TABLE MA_DESTINATARIOS (
    Cliente char(4) NOT NULL,
    Codigo char(16) NOT NULL,
    Sucursal char(6) NOT NULL,
    Nombre varchar(60) NULL,
    Domicilio varchar(100) NULL,
    CONSTRAINT PK_MA_DESTINATARIOS PRIMARY KEY (Cliente, Codigo, Sucursal)
)
GO

-- E-mail events of the lookups, and the rules of the voucher e-mail dispatch (which voucher
-- types are mailed, from and to whom, with which subject and message, confirmed or not).
CREATE TABLE MA_EMAIL (
    Evento varchar(50) NOT NULL,
    Descripcion varchar(80) NULL,
    Destinatarios varchar(200) NULL,
    codigoactivador varchar(100) NULL,
    baja bit NOT NULL DEFAULT 0,
    SinConfirmacion bit NULL,
    De varchar(150) NULL,
    Para varchar(255) NULL,
    Asunto varchar(150) NULL,
    mensaje text NULL,
    CONSTRAINT PK_MA_EMAIL PRIMARY KEY (Evento)
)
GO

CREATE VIEW V_MA_EMAIL AS
SELECT Evento AS EVENTO, Descripcion AS DESCRIPCION, Destinatarios AS DESTINATARIOS,
       codigoactivador, baja, SinConfirmacion, De, Para, Asunto, mensaje
FROM MA_EMAIL
GO

CREATE TABLE VT_MAPINFO_CALLES (
    STREET varchar(60) NOT NULL,
    LOCALIDAD varchar(50) NULL
)
GO

CREATE TABLE MAPINFO_LOCALIDADES (
    LOCALIDAD varchar(50) NOT NULL,
    PARTIDO varchar(50) NULL,
    Cod_postal varchar(8) NULL
)
GO

CREATE TABLE MV_TROPA (
    IdTropa int NOT NULL,
    FechaDte datetime NULL,
    Dte varchar(20) NULL,
    Patente varchar(10) NULL,
    Chofer varchar(60) NULL,
    NroGuia varchar(20) NULL,
    CuitVendedor varchar(13) NULL,
    CONSTRAINT PK_MV_TROPA PRIMARY KEY (IdTropa)
)
GO

CREATE VIEW V_MV_TROPA AS
SELECT FechaDte, Dte, IdTropa, Patente, Chofer, NroGuia, CuitVendedor FROM MV_TROPA
GO

CREATE TABLE MV_TROPA_STOCK (
    id int NOT NULL,
    idTropa int NOT NULL,
    categoria varchar(20) NULL,
    secuencia int NULL,
    lado char(1) NULL,
    kg decimal(18,2) NULL,
    comprador varchar(60) NULL,
    fecha datetime NULL,
    idPlanilla int NULL,
    CONSTRAINT PK_MV_TROPA_STOCK PRIMARY KEY (id)
)
GO

CREATE VIEW V_MV_TROPA_STOCK AS
SELECT idTropa, categoria, secuencia, lado, kg, comprador, fecha, idPlanilla, id FROM MV_TROPA_STOCK
GO

CREATE VIEW VT_TA_Cpte AS
SELECT Codigo, Descripcion FROM TA_COMPROBANTES
GO
